# Cross-building the Linux editions for 64-bit ARM on Debian with the
# aarch64-linux-gnu cross compiler, against the target's libraries installed
# through multiarch (scripts/setup-arm64.sh installs both).
#
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#
# Debian's cross compiler already searches the multiarch folders
# (/usr/include/aarch64-linux-gnu, /usr/lib/aarch64-linux-gnu); CMake's own
# searches and pkg-config are pointed there too. Test programs run under
# qemu's user-mode emulator through CMAKE_CROSSCOMPILING_EMULATOR; the arm64
# C library of the multiarch install provides the dynamic loader it starts.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(QZ_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${QZ_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QZ_CROSS_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${QZ_CROSS_TRIPLE})

# Programs from the build machine, libraries and packages of the target only.
set(CMAKE_FIND_ROOT_PATH /usr/${QZ_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${QZ_CROSS_TRIPLE}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

find_program(QZ_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static)
if(QZ_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QZ_QEMU_AARCH64})
endif()
