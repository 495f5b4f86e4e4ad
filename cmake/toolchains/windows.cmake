# The toolchain for Windows on 64-bit x86: Debian's mingw-w64 cross
# compiler, and libf2c built for it from Debian's source, which script/setup
# windows makes (script/windows/libf2c) with the command that runs the
# programs here, under wine. The programs are linked statically: they load
# nothing but Windows' own libraries.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

cmake_path(ABSOLUTE_PATH CMAKE_CURRENT_LIST_DIR NORMALIZE OUTPUT_VARIABLE WINDOWS_ROOT)
cmake_path(APPEND WINDOWS_ROOT .. .. build windows)
cmake_path(NORMAL_PATH WINDOWS_ROOT)
if(NOT EXISTS ${WINDOWS_ROOT}/root/include/f2c.h OR NOT EXISTS ${WINDOWS_ROOT}/runner)
  message(FATAL_ERROR "No libf2c for Windows in ${WINDOWS_ROOT}/root: script/setup windows builds it")
endif()
set(CMAKE_FIND_ROOT_PATH ${WINDOWS_ROOT}/root /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The command that runs the programs, an argument a line.
file(STRINGS ${WINDOWS_ROOT}/runner CMAKE_CROSSCOMPILING_EMULATOR)
