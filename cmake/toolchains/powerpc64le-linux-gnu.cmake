# 64-bit little-endian POWER (Debian ppc64el): Debian's cross compiler, run under qemu-user.
set(DEBIAN_ARCH ppc64el)
set(DEBIAN_TRIPLET powerpc64le-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(QEMU qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/debian-unpacked.cmake)
