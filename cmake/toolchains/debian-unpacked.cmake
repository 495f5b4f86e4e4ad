# Common part of the toolchain files for the Debian architectures whose
# libf2c is not installed on this machine: Debian's own packages for the
# target (libf2c2-dev and libf2c2), which script/setup unpacks into
# build/debian/<arch>/root, used with the C library of Debian's cross
# toolchain (libc6-dev-<arch>-cross, in /usr/<triplet>). The programs run
# under qemu-user, which finds the C library there and libf2c in the
# unpacked root.
#
# Set before including this file:
#   DEBIAN_ARCH            the target's Debian architecture
#   DEBIAN_TRIPLET         its GNU triplet, the prefix of Debian's cross compilers
#   CMAKE_SYSTEM_PROCESSOR the target's processor
#   QEMU                   qemu-user's program for the target

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_LIBRARY_ARCHITECTURE ${DEBIAN_TRIPLET})
set(CMAKE_C_COMPILER ${DEBIAN_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${DEBIAN_TRIPLET}-g++)

cmake_path(ABSOLUTE_PATH CMAKE_CURRENT_LIST_DIR NORMALIZE OUTPUT_VARIABLE DEBIAN_TARGET_ROOT)
cmake_path(APPEND DEBIAN_TARGET_ROOT .. .. build debian ${DEBIAN_ARCH} root)
cmake_path(NORMAL_PATH DEBIAN_TARGET_ROOT)
if(NOT EXISTS ${DEBIAN_TARGET_ROOT}/usr/include/f2c.h)
  message(FATAL_ERROR "No libf2c for ${DEBIAN_ARCH} in ${DEBIAN_TARGET_ROOT}: "
    "script/setup ${DEBIAN_ARCH} unpacks it, where this Debian release has ${DEBIAN_ARCH}")
endif()
set(CMAKE_FIND_ROOT_PATH ${DEBIAN_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU} -L /usr/${DEBIAN_TRIPLET}
  -E LD_LIBRARY_PATH=${DEBIAN_TARGET_ROOT}/usr/lib/${DEBIAN_TRIPLET})
