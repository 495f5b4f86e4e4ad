# Debian i386, as cmake/architectures.txt describes it.
set(DEBIAN_ARCH i386)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
