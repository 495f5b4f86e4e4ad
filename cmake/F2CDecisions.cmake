# What the project decides from the libf2c that FindF2C found, read off the
# library itself, never off its name: the declaration of f2c.h that fits its
# integer types, which main() starts the programs, and the mends for its
# faults (definitions of the programs' own that take the place of the
# library's; binding/CMakeLists.txt builds them). Sets:
#
#   F2C_INTEGER_TYPES           the width of its integer types, as read
#   F2C_DEFINITIONS             empty, or f2c_i2 for a library built for 16-bit
#                               integers; F2C::F2C carries it
#   use_own_entry               whether the programs bring their own main()
#   F2C_OFFSETS_NARROW          whether its file offsets f__cursor and
#                               f__hiwater are narrower than the 8 bytes that
#                               the rest of it uses (Debian's 32-bit builds)
#   F2C_OFFSETS_COMMON          whether those definitions are common symbols
#   F2C_CHARACTER_TABLE         the entries of its character classes f__ltab,
#                               empty where they cannot be read
#   F2C_CHARACTER_TABLE_NARROW  whether that table has fewer than 256 + 1
#                               entries, so that it does not cover every byte
#
# A library whose integer types fit neither declaration of f2c.h stops the
# configure step, saying which widths differ.

include_guard(GLOBAL)
include(CMakePushCheckState)
include(CheckTypeSize)
include(CheckCXXSourceCompiles)

# The list-directed read classifies each character c it reads (0 to 255, or
# EOF) by f__ltab[c + 1]. Reads the table's entries off the library's data:
# the definition's section, address and size from its symbols (in an archive,
# those of the member that defines it), then the bytes there.
function(_f2c_read_character_table)
  set(F2C_CHARACTER_TABLE "" PARENT_SCOPE)
  set(F2C_CHARACTER_TABLE_NARROW OFF PARENT_SCOPE)
  if(F2C_LIBRARY MATCHES "\\.a$")
    set(symbols -t)
  else()
    set(symbols -T)
  endif()
  # objdump's words are read below: in the C locale, not translated.
  set(objdump ${CMAKE_COMMAND} -E env LC_ALL=C LANGUAGE= ${CMAKE_OBJDUMP})
  execute_process(COMMAND ${objdump} ${symbols} ${F2C_LIBRARY}
    OUTPUT_VARIABLE listing ERROR_QUIET)
  string(PREPEND listing "\n")
  if(NOT listing MATCHES
     "\n([0-9a-f]+) g +D?O ([^ \t\n]+)\t([0-9a-f]+)[^\n]* f__ltab\n")
    message(STATUS "libf2c defines no f__ltab in its data: its character table is left as it is")
    return()
  endif()
  set(section ${CMAKE_MATCH_2})
  math(EXPR start "0x${CMAKE_MATCH_1}" OUTPUT_FORMAT HEXADECIMAL)
  math(EXPR size "0x${CMAKE_MATCH_3}")
  math(EXPR stop "${start} + ${size}" OUTPUT_FORMAT HEXADECIMAL)
  # The file (or archive member) that the definition was listed under.
  string(FIND "${listing}" "${CMAKE_MATCH_0}" at)
  string(SUBSTRING "${listing}" 0 ${at} listing)
  string(FIND "${listing}" ":     file format" at REVERSE)
  if(at EQUAL -1)
    message(FATAL_ERROR "libf2c's f__ltab: objdump -t lists no file that defines it")
  endif()
  string(SUBSTRING "${listing}" 0 ${at} listing)
  string(FIND "${listing}" "\n" at REVERSE)
  math(EXPR at "${at} + 1")
  string(SUBSTRING "${listing}" ${at} -1 member)

  execute_process(COMMAND ${objdump} -s -j ${section}
      --start-address=${start} --stop-address=${stop} ${F2C_LIBRARY}
    OUTPUT_VARIABLE dump ERROR_QUIET)
  string(FIND "${dump}" "\n${member}:     file format" at)
  if(at GREATER -1)
    string(SUBSTRING "${dump}" ${at} -1 dump)
    string(FIND "${dump}" "\nContents of section" at)
  endif()
  if(at EQUAL -1)
    message(FATAL_ERROR "libf2c's f__ltab: objdump -s shows no contents for ${member}")
  endif()
  string(SUBSTRING "${dump}" ${at} -1 dump)
  string(FIND "${dump}" "file format" at)
  string(SUBSTRING "${dump}" 0 ${at} dump)
  # Lines of " ADDRESS" and up to 16 bytes in four groups, then the text.
  set(hex "")
  string(REGEX MATCHALL "\n [0-9a-f]+ [^\n]*" lines "${dump}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^\n [0-9a-f]+ " "" line "${line}")
    string(SUBSTRING "${line}" 0 35 line)
    string(REPLACE " " "" line "${line}")
    string(APPEND hex "${line}")
  endforeach()
  string(LENGTH "${hex}" length)
  math(EXPR length "${length} / 2")
  if(NOT length EQUAL size)
    message(FATAL_ERROR "libf2c's f__ltab could not be read (${length} of its "
      "${size} bytes), so the build cannot tell whether it must be mended")
  endif()
  set(entries "")
  string(REGEX MATCHALL "[0-9a-f][0-9a-f]" bytes "${hex}")
  foreach(byte IN LISTS bytes)
    math(EXPR byte "0x${byte}")
    list(APPEND entries ${byte})
  endforeach()
  set(F2C_CHARACTER_TABLE "${entries}" PARENT_SCOPE)
  if(size LESS 257)
    set(F2C_CHARACTER_TABLE_NARROW ON PARENT_SCOPE)
  endif()
endfunction()

# The size and kind of each definition that tells what the library was built
# with: its data of types flag and ftnint (f__reading, L_len), and its file
# offsets.
if(F2C_LIBRARY MATCHES "\\.a$")
  set(_f2c_dynamic "")
else()
  set(_f2c_dynamic --dynamic)
endif()
execute_process(COMMAND ${CMAKE_NM} --print-size ${_f2c_dynamic} ${F2C_LIBRARY}
  OUTPUT_VARIABLE _f2c_symbols ERROR_QUIET)
foreach(_f2c_symbol IN ITEMS f__reading L_len f__cursor f__hiwater)
  if(_f2c_symbols MATCHES "([0-9a-f]+) ([A-Za-z]) ${_f2c_symbol}\n")
    math(EXPR _f2c_size_${_f2c_symbol} "0x${CMAKE_MATCH_1}")
    set(_f2c_kind_${_f2c_symbol} ${CMAKE_MATCH_2})
  else()
    set(_f2c_size_${_f2c_symbol} "")
  endif()
endforeach()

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
  if(_f2c_size_${_f2c_symbol} LESS 8)
    set(F2C_OFFSETS_NARROW ON)
  endif()
  if(NOT _f2c_kind_${_f2c_symbol} STREQUAL "C")
    set(F2C_OFFSETS_COMMON OFF)
  endif()
endforeach()

# The character table.
_f2c_read_character_table()

unset(_f2c_dynamic)
unset(_f2c_symbols)
unset(_f2c_symbol)
unset(_f2c_widths)
unset(_f2c_bits)
