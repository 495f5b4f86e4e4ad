# Common part of the toolchain files for Debian's other architectures: the
# target's libraries are Debian's multiarch packages (libf2c2-dev:ARCH and
# the libc6-dev:ARCH it brings), installed beside the machine's own.
#
# Set before including this file:
#   DEBIAN_TRIPLET         the target's multiarch triplet (/usr/lib/<triplet>)
#   CMAKE_SYSTEM_PROCESSOR the target's processor
#   CMAKE_CROSSCOMPILING_EMULATOR, where the machine cannot run the target's
#                          programs itself: qemu-user, without -L, so that the
#                          programs load the multiarch libraries
#   CMAKE_C_COMPILER, CMAKE_CXX_COMPILER, unless they are Debian's cross
#                          compilers for the triplet

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_LIBRARY_ARCHITECTURE ${DEBIAN_TRIPLET})
if(NOT CMAKE_C_COMPILER)
  set(CMAKE_C_COMPILER ${DEBIAN_TRIPLET}-gcc)
  set(CMAKE_CXX_COMPILER ${DEBIAN_TRIPLET}-g++)
endif()

# Link with the multiarch C library's start files and libraries, which
# libf2c was built against and which the programs load when they run, not
# with the cross toolchain's own copy of them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-B/usr/lib/${DEBIAN_TRIPLET}/")
