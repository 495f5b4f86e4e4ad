# Debian s390x, as cmake/architectures.txt describes it.
set(DEBIAN_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
