# Debian armhf, as cmake/architectures.txt describes it.
set(DEBIAN_ARCH armhf)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
