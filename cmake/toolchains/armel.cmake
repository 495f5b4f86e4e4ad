# Debian armel, as cmake/architectures.txt describes it.
set(DEBIAN_ARCH armel)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
