# Debian riscv64, as cmake/architectures.txt describes it.
set(DEBIAN_ARCH riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
