# Debian arm64, as cmake/architectures.txt describes it.
set(DEBIAN_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
