# 32-bit x86 (Debian i386): the machine's own compiler with -m32. An x86-64
# machine runs the programs itself.
set(DEBIAN_TRIPLET i386-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
