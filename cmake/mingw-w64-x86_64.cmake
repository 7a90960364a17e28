# Skinwell for Windows x86-64 with MinGW-w64 (the "windows" preset).
#
# On Linux this is a cross build: Debian's MinGW-w64 compilers (the posix thread model, which
# std::thread and std::mutex need) and the libraries of the Windows SDK that scripts/windows-sdk
# builds, given as SKINWELL_WINDOWS_SDK (a cache variable, or the environment variable of that
# name). The tests run under Wine through cmake/wine-run.
#
# On Windows (an MSYS2 MinGW x64 shell) it is a native build with the compilers on the path and
# MSYS2's own Qt, libzip, curl and GoogleTest packages: nothing here applies then.
if(CMAKE_HOST_WIN32)
  return()
endif()

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(SKINWELL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SKINWELL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SKINWELL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SKINWELL_MINGW_TRIPLE}-windres)

if(NOT SKINWELL_WINDOWS_SDK AND DEFINED ENV{SKINWELL_WINDOWS_SDK})
  set(SKINWELL_WINDOWS_SDK "$ENV{SKINWELL_WINDOWS_SDK}")
endif()
if(NOT EXISTS "${SKINWELL_WINDOWS_SDK}/skinwell-sdk.cmake")
  message(FATAL_ERROR "SKINWELL_WINDOWS_SDK (\"${SKINWELL_WINDOWS_SDK}\") is not a Windows SDK: "
    "scripts/windows-sdk builds one and prints its folder; scripts/windows-build does both")
endif()
set(SKINWELL_WINDOWS_SDK "${SKINWELL_WINDOWS_SDK}" CACHE PATH "The Windows SDK (scripts/windows-sdk)")
# The try_compile projects CMake makes while configuring need it too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SKINWELL_WINDOWS_SDK)

# Libraries, headers and CMake packages only from the SDK and MinGW's own folder; programs
# (moc, rcc, uic of the host Qt) from the build machine.
set(CMAKE_FIND_ROOT_PATH ${SKINWELL_WINDOWS_SDK} /usr/${SKINWELL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Qt's cross build takes its tools from the host Qt.
set(QT_HOST_PATH /usr)

# The tests (and anything else run at build or test time through the emulator) under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run --sdk ${SKINWELL_WINDOWS_SDK})
