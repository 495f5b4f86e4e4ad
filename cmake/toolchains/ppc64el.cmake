# Debian ppc64el, as cmake/architectures.txt describes it.
set(DEBIAN_ARCH ppc64el)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
