# 64-bit IBM Z, big-endian (Debian s390x): Debian's cross compiler, run under qemu-user.
set(DEBIAN_ARCH s390x)
set(DEBIAN_TRIPLET s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-unpacked.cmake)
