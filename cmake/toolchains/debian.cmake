# The toolchain for one of Debian's other architectures, as
# cmake/architectures.txt describes it: DEBIAN_ARCH, its name there, which
# the preset of that name sets. The checks that the configure step compiles
# read this file again, with DEBIAN_ARCH passed on to them.

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DEBIAN_ARCH)
if(NOT DEBIAN_ARCH)
  message(FATAL_ERROR "cmake/toolchains/debian.cmake: set DEBIAN_ARCH to an architecture "
    "of cmake/architectures.txt, or use the preset of that name")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/../Tables.cmake)
table_row(architectures.txt ${DEBIAN_ARCH} DEBIAN)  # DEBIAN_triplet, DEBIAN_compiler...
set(CMAKE_SYSTEM_PROCESSOR ${DEBIAN_processor})

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_LIBRARY_ARCHITECTURE ${DEBIAN_triplet})
set(CMAKE_C_COMPILER ${DEBIAN_compiler}-gcc)
set(CMAKE_CXX_COMPILER ${DEBIAN_compiler}-g++)

# Debian's own packages for the target, which script/setup unpacks.
get_filename_component(DEBIAN_TARGET_ROOT
  ${CMAKE_CURRENT_LIST_DIR}/../../build/debian/${DEBIAN_ARCH}/root ABSOLUTE)
if(NOT EXISTS ${DEBIAN_TARGET_ROOT}/usr/include/f2c.h OR NOT EXISTS ${DEBIAN_TARGET_ROOT}/../runner)
  message(FATAL_ERROR "No libf2c for ${DEBIAN_ARCH} in ${DEBIAN_TARGET_ROOT}: "
    "script/setup ${DEBIAN_ARCH} unpacks it, where this Debian release has ${DEBIAN_ARCH}")
endif()
set(CMAKE_FIND_ROOT_PATH ${DEBIAN_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The command that runs the target's programs, which script/setup writes
# beside the root, an argument a line: the target's own dynamic loader, under
# the emulator where there is one, with the root's C library and libf2c.
file(STRINGS ${DEBIAN_TARGET_ROOT}/../runner CMAKE_CROSSCOMPILING_EMULATOR)
