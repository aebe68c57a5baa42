# Cross-compiles for arm64 Linux with Debian's cross compiler (g++-aarch64-linux-gnu) against a
# sysroot of Debian's arm64 packages, and runs what it builds under qemu's user-mode emulator, so
# that test discovery and ctest work on an amd64 host. scripts/arm64.sh makes the sysroot and
# uses this file; the sysroot is build/arm64-sysroot unless QOR_ARM64_SYSROOT (a CMake or
# environment variable) names another.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

if(NOT QOR_ARM64_SYSROOT)
  if(DEFINED ENV{QOR_ARM64_SYSROOT})
    set(QOR_ARM64_SYSROOT "$ENV{QOR_ARM64_SYSROOT}")
  else()
    get_filename_component(QOR_ARM64_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build/arm64-sysroot" ABSOLUTE)
  endif()
endif()
if(NOT EXISTS "${QOR_ARM64_SYSROOT}/usr/include")
  message(FATAL_ERROR "No arm64 sysroot in ${QOR_ARM64_SYSROOT}: ./scripts/arm64.sh sysroot makes it")
endif()
set(CMAKE_SYSROOT "${QOR_ARM64_SYSROOT}")

# Libraries, headers and CMake packages come from the sysroot only; programs (pkg-config, the
# code generators of the build) are the host's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The host's pkg-config, reading only the sysroot's .pc files and prefixing their paths with it.
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${CMAKE_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR}
    "${CMAKE_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${CMAKE_SYSROOT}/usr/lib/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The arm64 programs run under the emulator, their shared libraries (and dynamic loader) taken
# from the sysroot.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L "${CMAKE_SYSROOT}")
