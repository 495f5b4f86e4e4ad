# What the project decides from the libf2c that FindF2C found, read off the
# library itself, never off its name (binding/CMakeLists.txt builds the mends):
#
#   F2C_INTEGER_TYPES           the width of its integer types, as read
#   F2C_DEFINITIONS             f2c_i2 for a library built for 16-bit integers
#                               (F2C::F2C carries it), or empty; one that fits
#                               neither declaration of f2c.h stops the configure
#   use_own_entry               whether the programs bring their own main()
#   F2C_OFFSETS_NARROW          whether its file offsets f__cursor and f__hiwater
#                               are narrower than the rest of it uses (Debian's
#                               32-bit builds); F2C_OFFSETS_COMMON, whether
#                               they are common symbols
#   F2C_CLASSIFIED_BYTES        how many bytes its character classes f__ltab
#                               classify, where they stop short of all 256;
#                               else empty

include_guard(GLOBAL)
include(CMakePushCheckState)
include(CheckTypeSize)
include(CheckCXXSourceCompiles)

# _f2c_member(SYMBOL OUT): sets OUT to the file that defines SYMBOL: the
# library itself, or the member of the archive that defines it, taken out
# into the build tree.
function(_f2c_member symbol out)
  if(NOT F2C_LIBRARY MATCHES "\\.a$")
    set(${out} ${F2C_LIBRARY} PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND ${CMAKE_NM} -A --defined-only ${F2C_LIBRARY}
    OUTPUT_VARIABLE listing ERROR_QUIET)
  if(NOT "\n${listing}" MATCHES "\n[^\n]*:([^:\n]+):[0-9a-f]* *[A-Za-z] ${symbol}\n")
    message(FATAL_ERROR "libf2c's ${symbol}: nm names no member of ${F2C_LIBRARY} that defines it")
  endif()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/f2c_member_${CMAKE_MATCH_1})
  execute_process(COMMAND ${CMAKE_AR} p ${F2C_LIBRARY} ${CMAKE_MATCH_1} OUTPUT_FILE ${file})
  set(${out} ${file} PARENT_SCOPE)
endfunction()

# The size and kind of each definition that tells what the library was built
# with: its data of types flag and ftnint (f__reading, L_len), its file
# offsets, and its character table.
set(_f2c_dynamic --dynamic)
if(F2C_LIBRARY MATCHES "\\.a$")
  set(_f2c_dynamic "")
endif()
execute_process(COMMAND ${CMAKE_NM} --print-size ${_f2c_dynamic} ${F2C_LIBRARY}
  OUTPUT_VARIABLE _f2c_symbols ERROR_QUIET)
# A definition with a size is listed as its value, size, kind and name.
foreach(_f2c_symbol IN ITEMS f__reading L_len f__cursor f__hiwater f__ltab)
  if("\n${_f2c_symbols}" MATCHES "\n[0-9a-f]+ ([0-9a-f]+) ([A-Za-z]) ${_f2c_symbol}\n")
    math(EXPR _f2c_size_${_f2c_symbol} "0x${CMAKE_MATCH_1}")
    set(_f2c_kind_${_f2c_symbol} ${CMAKE_MATCH_2})
  else()
    set(_f2c_size_${_f2c_symbol} "")
  endif()
endforeach()
# PE/COFF records no sizes of symbols: there the library's debug information
# gives them, as gdb reads each datum's type in the member that defines it.
# The file offsets' width that the rest of the library uses is, there, the
# widest that a member using them declares (elsewhere, 8 bytes: below).
set(_f2c_offsets_used 8)
if(NOT _f2c_size_f__reading AND _f2c_symbols MATCHES " [DB] f__reading\n")
  find_program(F2C_GDB gdb)
  if(NOT F2C_GDB)
    message(FATAL_ERROR "${F2C_LIBRARY} records no sizes of its symbols: gdb, which reads "
      "them off its debug information, is needed")
  endif()
  function(_f2c_gdb_sizeof symbol file out)
    execute_process(COMMAND ${F2C_GDB} -batch -nx -ex "print sizeof(${symbol})" ${file}
      OUTPUT_VARIABLE printed ERROR_QUIET)
    if(NOT printed MATCHES "^[$]1 = ([0-9]+)")
      message(FATAL_ERROR "libf2c's ${symbol}: gdb finds no type of it in ${file}: "
        "the library must be built with debug information (-g)")
    endif()
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  endfunction()
  foreach(_f2c_symbol IN ITEMS f__reading L_len f__cursor f__hiwater f__ltab)
    if(_f2c_symbols MATCHES " ([A-Za-z]) ${_f2c_symbol}\n")
      set(_f2c_kind_${_f2c_symbol} ${CMAKE_MATCH_1})
      _f2c_member(${_f2c_symbol} _f2c_file)
      _f2c_gdb_sizeof(${_f2c_symbol} ${_f2c_file} _f2c_size_${_f2c_symbol})
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_NM} -A --undefined-only ${F2C_LIBRARY}
    OUTPUT_VARIABLE _f2c_users ERROR_QUIET)
  string(REGEX MATCHALL "[^:\n]+:[ ]+U f__cursor\n" _f2c_users "${_f2c_users}")
  set(_f2c_offsets_used 0)
  foreach(_f2c_user IN LISTS _f2c_users)
    string(REGEX REPLACE ":.*" "" _f2c_user "${_f2c_user}")
    set(_f2c_file ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/f2c_member_${_f2c_user})
    execute_process(COMMAND ${CMAKE_AR} p ${F2C_LIBRARY} ${_f2c_user} OUTPUT_FILE ${_f2c_file})
    _f2c_gdb_sizeof(f__cursor ${_f2c_file} _f2c_width)
    if(_f2c_width GREATER _f2c_offsets_used)
      set(_f2c_offsets_used ${_f2c_width})
    endif()
  endforeach()
endif()

# The integer types: flag and ftnint must be as wide as one of the
# declarations in f2c.h, the plain one or the one under f2c_i2 that Debian's
# libf2c_i2 is built with.
cmake_push_check_state(RESET)
set(CMAKE_REQUIRED_INCLUDES ${F2C_INCLUDE_DIR})
set(CMAKE_EXTRA_INCLUDE_FILES f2c.h)
set(CMAKE_REQUIRED_QUIET ON)
check_type_size(flag F2C_SIZEOF_FLAG LANGUAGE C)
check_type_size(ftnint F2C_SIZEOF_FTNINT LANGUAGE C)
set(CMAKE_REQUIRED_DEFINITIONS -Df2c_i2)
check_type_size(flag F2C_I2_SIZEOF_FLAG LANGUAGE C)
check_type_size(ftnint F2C_I2_SIZEOF_FTNINT LANGUAGE C)
cmake_pop_check_state()

set(F2C_DEFINITIONS "")
set(_f2c_widths "${_f2c_size_f__reading}/${_f2c_size_L_len}")
if(NOT _f2c_size_f__reading OR NOT _f2c_size_L_len)
  message(FATAL_ERROR "${F2C_LIBRARY} does not show the sizes of f__reading and "
    "L_len, its data of types flag and ftnint, so its integer types are unknown")
elseif(_f2c_widths STREQUAL "${F2C_SIZEOF_FLAG}/${F2C_SIZEOF_FTNINT}")
  math(EXPR _f2c_bits "8 * ${F2C_SIZEOF_FTNINT}")
  set(F2C_INTEGER_TYPES "${_f2c_bits}-bit")
elseif(_f2c_widths STREQUAL "${F2C_I2_SIZEOF_FLAG}/${F2C_I2_SIZEOF_FTNINT}")
  math(EXPR _f2c_bits "8 * ${F2C_I2_SIZEOF_FTNINT}")
  set(F2C_INTEGER_TYPES "${_f2c_bits}-bit, with f2c_i2")
  set(F2C_DEFINITIONS f2c_i2)
else()
  message(FATAL_ERROR "${F2C_LIBRARY} has flag and ftnint ${_f2c_size_f__reading} and "
    "${_f2c_size_L_len} bytes wide (f__reading, L_len), but "
    "${F2C_INCLUDE_DIR}/f2c.h declares them ${F2C_SIZEOF_FLAG} and "
    "${F2C_SIZEOF_FTNINT} bytes wide, or ${F2C_I2_SIZEOF_FLAG} and "
    "${F2C_I2_SIZEOF_FTNINT} with f2c_i2: this header does not fit this library")
endif()
set_property(TARGET F2C::F2C PROPERTY INTERFACE_COMPILE_DEFINITIONS ${F2C_DEFINITIONS})
message(STATUS "libf2c's integer types: ${F2C_INTEGER_TYPES}")

# libf2c usually brings main(), which calls the program's MAIN__. Where it
# does not, the programs bring their own. Checked on every configure, since
# the library found may change.
cmake_push_check_state(RESET)
set(CMAKE_REQUIRED_LIBRARIES F2C::F2C)
unset(F2C_HAS_ENTRY CACHE)
check_cxx_source_compiles([[extern "C" void MAIN__() {}]] F2C_HAS_ENTRY)
cmake_pop_check_state()
if(F2C_OWN_ENTRY OR NOT F2C_HAS_ENTRY)
  set(use_own_entry ON)
  message(STATUS "Process entry: our own main()")
else()
  set(use_own_entry OFF)
  message(STATUS "Process entry: libf2c's main()")
endif()

# The file offsets.
set(F2C_OFFSETS_NARROW OFF)
set(F2C_OFFSETS_COMMON ON)
foreach(_f2c_symbol IN ITEMS f__cursor f__hiwater)
  if(NOT _f2c_size_${_f2c_symbol})
    message(STATUS "libf2c defines no ${_f2c_symbol}: its offsets are left as they are")
    set(F2C_OFFSETS_NARROW OFF)
    break()
  endif()
  if(_f2c_size_${_f2c_symbol} LESS _f2c_offsets_used)
    set(F2C_OFFSETS_NARROW ON)
  endif()
  if(NOT _f2c_kind_${_f2c_symbol} STREQUAL "C")
    set(F2C_OFFSETS_COMMON OFF)
  endif()
endforeach()

# The character table: the list-directed read classifies each character c
# that it reads (0 to 255, or EOF) by f__ltab[c + 1], so a table of fewer
# than 256 + 1 entries classifies the bytes past it by whatever follows it.
set(F2C_CLASSIFIED_BYTES "")
if(NOT _f2c_size_f__ltab)
  message(STATUS "libf2c defines no f__ltab: its character table is left as it is")
elseif(_f2c_size_f__ltab LESS 257)
  math(EXPR F2C_CLASSIFIED_BYTES "${_f2c_size_f__ltab} - 1")
endif()

foreach(_f2c_variable IN ITEMS _f2c_dynamic _f2c_symbols _f2c_widths _f2c_bits)
  unset(${_f2c_variable})
endforeach()
