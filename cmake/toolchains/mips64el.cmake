# Debian mips64el, as cmake/architectures.txt describes it.
set(DEBIAN_ARCH mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
