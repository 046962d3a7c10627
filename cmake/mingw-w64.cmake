# Cross-compiles for 64-bit Windows with Debian's mingw-w64 GCC (posix thread
# model: the win32 one has no std::thread or std::mutex). The programs it builds
# run under Wine, which CMake then uses to run them at build and test time.
#
# QORVANE_WINDOWS_SYSROOT names the folder that holds the Windows builds of the
# libraries (GoogleTest, brotli) and the header-only ones (nlohmann); see
# scripts/windows-core.sh, which prepares it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Static runtime: the programs then need nothing beyond KERNEL32 and msvcrt.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(QORVANE_WINDOWS_SYSROOT "" CACHE PATH "Folder holding the Windows builds of the libraries")
# try_compile projects read this file again and need the value too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QORVANE_WINDOWS_SYSROOT)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
if(QORVANE_WINDOWS_SYSROOT)
  list(APPEND CMAKE_FIND_ROOT_PATH "${QORVANE_WINDOWS_SYSROOT}")
  # pkg-config sees only the sysroot's .pc files, never the host's.
  set(ENV{PKG_CONFIG_LIBDIR} "${QORVANE_WINDOWS_SYSROOT}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(QORVANE_WINE wine)
if(QORVANE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${QORVANE_WINE}")
endif()
