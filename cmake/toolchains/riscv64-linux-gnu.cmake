# 64-bit RISC-V (Debian riscv64): Debian's cross compiler, run under qemu-user.
set(DEBIAN_ARCH riscv64)
set(DEBIAN_TRIPLET riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(QEMU qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-unpacked.cmake)
