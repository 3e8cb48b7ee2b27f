# Cross-building the 64-bit Windows bundle on Debian with MinGW-w64 (the
# posix-threads flavour of g++-mingw-w64-x86-64; scripts/setup-windows.sh
# installs it together with Wine).
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# Everything is linked statically, so neither the plug-in nor the test
# programs need a MinGW runtime DLL beside them. Test programs run under
# Wine's 64-bit loader through CMAKE_CROSSCOMPILING_EMULATOR.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QZ_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QZ_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QZ_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QZ_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QZ_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static as well: the driver adds its own thread library (winpthread) after
# the user's libraries, so -Wl,-Bstatic alone would leave it dynamic.
set(_qz_static_link "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_qz_static_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_qz_static_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_qz_static_link}")

# Debian 12 keeps the 64-bit loader in Wine's library folder, not on PATH.
find_program(QZ_WINE64 NAMES wine64 wine
  PATHS /usr/lib/wine /usr/lib/x86_64-linux-gnu/wine /opt/wine-stable/bin
  NO_CMAKE_FIND_ROOT_PATH)
# Headless and quiet, with a Wine prefix of the build's own.
if(QZ_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR
    /usr/bin/env WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= DISPLAY=
    WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix ${QZ_WINE64})
endif()
