# 64-bit little-endian MIPS (Debian mips64el): Debian's cross compiler, run under qemu-user.
set(DEBIAN_ARCH mips64el)
set(DEBIAN_TRIPLET mips64el-linux-gnuabi64)
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(QEMU qemu-mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/debian-unpacked.cmake)
