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

Cache variables
^^^^^^^^^^^^^^^

``F2C_INCLUDE_DIR``
  The directory holding ``f2c.h``.
``F2C_LIBRARY``
  The library file.
``F2C_NOTICE``
  The library's copyright notice and terms as the system has them: Debian's
  ``share/doc/libf2c2-dev/copyright`` beside the header's ``include/``.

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
if(F2C_INCLUDE_DIR)
  find_file(F2C_NOTICE copyright
    PATHS ${F2C_INCLUDE_DIR}/../share/doc/libf2c2-dev ${F2C_INCLUDE_DIR}/../share/doc/libf2c2
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(F2C REQUIRED_VARS F2C_LIBRARY F2C_INCLUDE_DIR)

if(F2C_FOUND)
  set(F2C_INCLUDE_DIRS ${F2C_INCLUDE_DIR})
  set(F2C_LIBRARIES ${F2C_LIBRARY})
  if(NOT TARGET F2C::F2C)
    add_library(F2C::F2C UNKNOWN IMPORTED)
    set_target_properties(F2C::F2C PROPERTIES
      IMPORTED_LOCATION "${F2C_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${F2C_INCLUDE_DIR}")
    if(F2C_USE_STATIC_LIBS)
      set_property(TARGET F2C::F2C PROPERTY INTERFACE_LINK_LIBRARIES m)
    endif()
  endif()
endif()

mark_as_advanced(F2C_INCLUDE_DIR F2C_LIBRARY F2C_NOTICE)
