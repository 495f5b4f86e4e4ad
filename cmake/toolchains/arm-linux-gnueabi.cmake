# 32-bit Arm with software floating point (Debian armel): Debian's cross compiler, run under qemu-user.
set(DEBIAN_ARCH armel)
set(DEBIAN_TRIPLET arm-linux-gnueabi)
set(CMAKE_SYSTEM_PROCESSOR armv5tel)
set(QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-unpacked.cmake)
