# The self-contained Win32 units of the Windows backend (tray, overlay window,
# monitors, overlay key, start with Windows, reminder balloon), one static
# library. Included by the backend's own CMakeLists and by the cross-build's
# test programs; safe to include twice.
include_guard(GLOBAL)

set(QORVANE_WIN32_UNITS_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(qorvane_win32_units STATIC
  ${QORVANE_WIN32_UNITS_DIR}/hidden_window.cpp
  ${QORVANE_WIN32_UNITS_DIR}/layered_overlay.cpp
  ${QORVANE_WIN32_UNITS_DIR}/monitors.cpp
  ${QORVANE_WIN32_UNITS_DIR}/notify.cpp
  ${QORVANE_WIN32_UNITS_DIR}/overlay_key.cpp
  ${QORVANE_WIN32_UNITS_DIR}/program_path.cpp
  ${QORVANE_WIN32_UNITS_DIR}/run_value.cpp
  ${QORVANE_WIN32_UNITS_DIR}/tray.cpp
  ${QORVANE_WIN32_UNITS_DIR}/wide_text.cpp
)
qorvane_warnings(qorvane_win32_units)
# The units' names differ from the core's headers (src/lib), which they include
# by their plain names.
target_include_directories(qorvane_win32_units PUBLIC ${QORVANE_WIN32_UNITS_DIR} ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(qorvane_win32_units PUBLIC UNICODE _UNICODE NOMINMAX)
target_link_libraries(qorvane_win32_units PUBLIC qorvane_core user32 shell32 advapi32 gdi32 dwmapi)
