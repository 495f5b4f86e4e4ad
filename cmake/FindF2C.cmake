#[=======================================================================[.rst:
FindF2C
-------

Finds libf2c, the run-time library of Fortran-to-C programs.

Imported target
^^^^^^^^^^^^^^^

``F2C::F2C``
  The library, with its header directory.

Result variables
^^^^^^^^^^^^^^^^

``F2C_FOUND``
  True when the header and the library were found.
``F2C_INCLUDE_DIRS``
  Where ``f2c.h`` is.
``F2C_LIBRARIES``
  The library to link.
``F2C_DEFINITIONS``
  What to compile with so that ``f2c.h`` declares the library's integer
  types: empty, or ``f2c_i2`` for a library built for 16-bit integers. The
  imported target carries it.
``F2C_INTEGER_TYPES``
  The width of the library's integer types, as read off the library.
``F2C_OFFSETS_NARROW``
  True when the library defines its file offsets ``f__cursor`` and
  ``f__hiwater`` narrower than the 8 bytes that the rest of it uses.
``F2C_OFFSETS_COMMON``
  True when those definitions are common symbols.
``F2C_CHARACTER_TABLE``
  The entries of the library's character classes ``f__ltab``, as numbers read
  off its data; empty where they cannot be read.
``F2C_CHARACTER_TABLE_NARROW``
  True when that table has fewer than 256 + 1 entries, so that it does not
  cover every byte the read can meet.

The library is not found when the widths of its integer types, read off its
data (``f__reading``, ``L_len``), fit neither declaration in ``f2c.h``.

Cache variables
^^^^^^^^^^^^^^^

``F2C_INCLUDE_DIR``
  The directory holding ``f2c.h``.
``F2C_LIBRARY``
  The library file.

Hints
^^^^^

``F2C_USE_STATIC_LIBS``
  Set to ON to find the static archive ``libf2c.a`` instead of the shared
  library. The archive needs the math library, which the target then brings.
#]=======================================================================]

find_path(F2C_INCLUDE_DIR NAMES f2c.h)

if(F2C_USE_STATIC_LIBS)
  set(_f2c_names ${CMAKE_STATIC_LIBRARY_PREFIX}f2c${CMAKE_STATIC_LIBRARY_SUFFIX})
else()
  set(_f2c_names f2c)
endif()
# The cached path depends on the kind asked for: forget it when that changes
# (but keep one given on the first configure).
if(DEFINED _F2C_USE_STATIC_LIBS_LAST
   AND NOT "${F2C_USE_STATIC_LIBS}" STREQUAL "${_F2C_USE_STATIC_LIBS_LAST}")
  unset(F2C_LIBRARY CACHE)
endif()
set(_F2C_USE_STATIC_LIBS_LAST "${F2C_USE_STATIC_LIBS}" CACHE INTERNAL "")
find_library(F2C_LIBRARY NAMES ${_f2c_names})
unset(_f2c_names)

# What the library was built with, read off its own data. Its integer types
# flag and ftnint must be as wide as one of the declarations in f2c.h: the
# plain one, or the one under f2c_i2 that Debian's libf2c_i2 is built with.
# Its file offsets f__cursor and f__hiwater should be 8 bytes wide, as the
# rest of it uses them; Debian's 32-bit builds define them narrower (see
# binding/offsets.cpp).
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
  execute_process(COMMAND ${CMAKE_OBJDUMP} ${symbols} ${F2C_LIBRARY}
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
  string(SUBSTRING "${listing}" 0 ${at} listing)
  string(FIND "${listing}" "\n" at REVERSE)
  math(EXPR at "${at} + 1")
  string(SUBSTRING "${listing}" ${at} -1 member)

  execute_process(COMMAND ${CMAKE_OBJDUMP} -s -j ${section}
      --start-address=${start} --stop-address=${stop} ${F2C_LIBRARY}
    OUTPUT_VARIABLE dump ERROR_QUIET)
  string(FIND "${dump}" "\n${member}:     file format" at)
  string(SUBSTRING "${dump}" ${at} -1 dump)
  string(FIND "${dump}" "\nContents of section" at)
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
    message(STATUS "libf2c's f__ltab could not be read (${length} of its ${size} bytes): "
      "its character table is left as it is")
    return()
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

set(F2C_DEFINITIONS "")
set(F2C_INTEGER_TYPES "")
set(F2C_OFFSETS_NARROW OFF)
set(F2C_OFFSETS_COMMON ON)
set(_f2c_reason "")
if(F2C_LIBRARY AND F2C_INCLUDE_DIR)
  if(F2C_LIBRARY MATCHES "\\.a$")
    set(_f2c_dynamic "")
  else()
    set(_f2c_dynamic --dynamic)
  endif()
  execute_process(COMMAND ${CMAKE_NM} --print-size ${_f2c_dynamic} ${F2C_LIBRARY}
    OUTPUT_VARIABLE _f2c_symbols ERROR_QUIET)
  # Size and kind of each definition.
  foreach(_f2c_symbol IN ITEMS f__reading L_len f__cursor f__hiwater)
    if(_f2c_symbols MATCHES "([0-9a-f]+) ([A-Za-z]) ${_f2c_symbol}\n")
      math(EXPR _f2c_size_${_f2c_symbol} "0x${CMAKE_MATCH_1}")
      set(_f2c_kind_${_f2c_symbol} ${CMAKE_MATCH_2})
    else()
      set(_f2c_size_${_f2c_symbol} "")
    endif()
  endforeach()

  include(CheckTypeSize)
  set(CMAKE_REQUIRED_INCLUDES ${F2C_INCLUDE_DIR})
  set(CMAKE_EXTRA_INCLUDE_FILES f2c.h)
  set(CMAKE_REQUIRED_QUIET ON)
  check_type_size(flag F2C_SIZEOF_FLAG LANGUAGE C)
  check_type_size(ftnint F2C_SIZEOF_FTNINT LANGUAGE C)
  set(CMAKE_REQUIRED_DEFINITIONS -Df2c_i2)
  check_type_size(flag F2C_I2_SIZEOF_FLAG LANGUAGE C)
  check_type_size(ftnint F2C_I2_SIZEOF_FTNINT LANGUAGE C)
  unset(CMAKE_REQUIRED_DEFINITIONS)
  unset(CMAKE_REQUIRED_QUIET)
  unset(CMAKE_EXTRA_INCLUDE_FILES)
  unset(CMAKE_REQUIRED_INCLUDES)

  set(_f2c_widths "${_f2c_size_f__reading}/${_f2c_size_L_len}")
  if(NOT _f2c_size_f__reading OR NOT _f2c_size_L_len)
    set(_f2c_reason "${F2C_LIBRARY} does not show the sizes of f__reading and "
      "L_len, its data of types flag and ftnint, so its integer types are unknown")
  elseif(_f2c_widths STREQUAL "${F2C_SIZEOF_FLAG}/${F2C_SIZEOF_FTNINT}")
    math(EXPR _f2c_bits "8 * ${F2C_SIZEOF_FTNINT}")
    set(F2C_INTEGER_TYPES "${_f2c_bits}-bit")
  elseif(_f2c_widths STREQUAL "${F2C_I2_SIZEOF_FLAG}/${F2C_I2_SIZEOF_FTNINT}")
    math(EXPR _f2c_bits "8 * ${F2C_I2_SIZEOF_FTNINT}")
    set(F2C_INTEGER_TYPES "${_f2c_bits}-bit, with f2c_i2")
    set(F2C_DEFINITIONS f2c_i2)
  else()
    set(_f2c_reason "${F2C_LIBRARY} has flag and ftnint ${_f2c_size_f__reading} and "
      "${_f2c_size_L_len} bytes wide (f__reading, L_len), but "
      "${F2C_INCLUDE_DIR}/f2c.h declares them ${F2C_SIZEOF_FLAG} and "
      "${F2C_SIZEOF_FTNINT} bytes wide, or ${F2C_I2_SIZEOF_FLAG} and "
      "${F2C_I2_SIZEOF_FTNINT} with f2c_i2: this header does not fit this library")
  endif()
  string(JOIN "" _f2c_reason ${_f2c_reason})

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

  _f2c_read_character_table()
  unset(_f2c_dynamic)
  unset(_f2c_symbols)
  unset(_f2c_symbol)
  unset(_f2c_widths)
  unset(_f2c_bits)
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(F2C
  REQUIRED_VARS F2C_LIBRARY F2C_INCLUDE_DIR F2C_INTEGER_TYPES
  REASON_FAILURE_MESSAGE "${_f2c_reason}")
unset(_f2c_reason)

if(F2C_FOUND)
  set(F2C_INCLUDE_DIRS ${F2C_INCLUDE_DIR})
  set(F2C_LIBRARIES ${F2C_LIBRARY})
  if(NOT TARGET F2C::F2C)
    add_library(F2C::F2C UNKNOWN IMPORTED)
    set_target_properties(F2C::F2C PROPERTIES
      IMPORTED_LOCATION "${F2C_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${F2C_INCLUDE_DIR}"
      INTERFACE_COMPILE_DEFINITIONS "${F2C_DEFINITIONS}")
    if(F2C_USE_STATIC_LIBS)
      set_property(TARGET F2C::F2C PROPERTY INTERFACE_LINK_LIBRARIES m)
    endif()
  endif()
endif()

mark_as_advanced(F2C_INCLUDE_DIR F2C_LIBRARY)
