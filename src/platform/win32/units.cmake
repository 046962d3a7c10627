# The self-contained Win32 units of the Windows backend (tray, overlay window,
# monitors, overlay key, start with Windows, reminder balloon), one static
# library. Included by the backend's own CMakeLists and by the cross-build's
# test programs; safe to include twice.
include_guard(GLOBAL)

set(QORVANE_WIN32_UNITS_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(qorvane_win32_units STATIC
  ${QORVANE_WIN32_UNITS_DIR}/autostart.cpp
  ${QORVANE_WIN32_UNITS_DIR}/hidden_window.cpp
  ${QORVANE_WIN32_UNITS_DIR}/hotkey.cpp
  ${QORVANE_WIN32_UNITS_DIR}/monitors.cpp
  ${QORVANE_WIN32_UNITS_DIR}/notify.cpp
  ${QORVANE_WIN32_UNITS_DIR}/overlay_window.cpp
  ${QORVANE_WIN32_UNITS_DIR}/tray.cpp
  ${QORVANE_WIN32_UNITS_DIR}/wide_text.cpp
)
qorvane_warnings(qorvane_win32_units)
# The source root too: a unit whose name is also a core header's includes that
# one as "lib/<name>.h".
target_include_directories(qorvane_win32_units PUBLIC ${QORVANE_WIN32_UNITS_DIR} ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(qorvane_win32_units PUBLIC UNICODE _UNICODE NOMINMAX)
target_link_libraries(qorvane_win32_units PUBLIC qorvane_core user32 shell32 advapi32 gdi32)
