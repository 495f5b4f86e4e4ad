# The toolchain for one of the Windows targets of cmake/windows.txt:
# WINDOWS_TARGET, its name there, which the preset of that name sets.
# Debian's mingw-w64 cross compiler, and libf2c built for it from Debian's
# source, which script/setup NAME makes (script/libf2c) with the
# command that runs the programs here, under wine. The programs are linked
# statically: they load nothing but Windows' own libraries.

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES WINDOWS_TARGET)
if(NOT WINDOWS_TARGET)
  message(FATAL_ERROR "cmake/toolchains/windows.cmake: set WINDOWS_TARGET to a target of "
    "cmake/windows.txt, or use the preset of that name")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../Tables.cmake)
table_row(windows.txt ${WINDOWS_TARGET} WINDOWS)  # WINDOWS_triplet, WINDOWS_runtime...
set(CMAKE_SYSTEM_PROCESSOR ${WINDOWS_processor})

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${WINDOWS_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${WINDOWS_triplet}-g++)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

cmake_path(ABSOLUTE_PATH CMAKE_CURRENT_LIST_DIR NORMALIZE OUTPUT_VARIABLE WINDOWS_ROOT)
cmake_path(APPEND WINDOWS_ROOT .. .. build libf2c ${WINDOWS_TARGET})
cmake_path(NORMAL_PATH WINDOWS_ROOT)
if(NOT EXISTS ${WINDOWS_ROOT}/root/include/f2c.h OR NOT EXISTS ${WINDOWS_ROOT}/runner)
  message(FATAL_ERROR "No libf2c for ${WINDOWS_TARGET} in ${WINDOWS_ROOT}/root: "
    "script/setup ${WINDOWS_TARGET} builds it")
endif()
set(CMAKE_FIND_ROOT_PATH ${WINDOWS_ROOT}/root /usr/${WINDOWS_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The command that runs the programs, an argument a line.
file(STRINGS ${WINDOWS_ROOT}/runner CMAKE_CROSSCOMPILING_EMULATOR)
