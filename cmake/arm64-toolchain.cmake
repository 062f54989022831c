# Cross-building for 64-bit ARM (a Raspberry Pi's Debian 12) on an amd64 Debian machine, with
# Debian's cross toolchain and the arm64 libraries beside the native ones (`make deps-arm64`):
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/arm64-toolchain.cmake
# The programs it builds run here through qemu-user registered with binfmt_misc, so ctest, the
# test discovery and the end-to-end tests start them as they start native ones.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# The development packages Debian cannot install for arm64 beside their amd64 forms are unpacked
# under RMP_ARM64_DEV; it is searched before the system's arm64 libraries.
set(RMP_ARM64_DEV /opt/rmp-arm64-dev CACHE PATH "The unpacked arm64 development packages")
set(CMAKE_FIND_ROOT_PATH ${RMP_ARM64_DEV})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_PATH} ${RMP_ARM64_DEV}/usr/lib/aarch64-linux-gnu/pkgconfig)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# umockdev's preload for the arm64 test programs (the amd64 one is refused by the arm64 loader).
set(RMP_UMOCKDEV_PRELOAD ${RMP_ARM64_DEV}/usr/lib/aarch64-linux-gnu/libumockdev-preload.so.0)
