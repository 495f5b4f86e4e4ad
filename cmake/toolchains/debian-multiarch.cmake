# Common part of the toolchain files for Debian's other architectures: the
# target's libraries are Debian's multiarch packages (libf2c2-dev:ARCH and
# the libc6-dev:ARCH it brings), installed beside the machine's own.
#
# Set before including this file:
#   DEBIAN_TRIPLET         the target's multiarch triplet (/usr/lib/<triplet>)
#   CMAKE_SYSTEM_PROCESSOR the target's processor
#   CMAKE_C_COMPILER, CMAKE_CXX_COMPILER

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_LIBRARY_ARCHITECTURE ${DEBIAN_TRIPLET})

# Link with the multiarch C library's start files and libraries, which
# libf2c was built against and which the programs load when they run, not
# with the cross toolchain's own copy of them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-B/usr/lib/${DEBIAN_TRIPLET}/")
