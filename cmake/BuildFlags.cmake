# build_flags, which each executable of ours links (the benchmark's C program
# too): warnings, reproducible paths, ENABLE_HARDENING, ENABLE_SANITIZERS and
# LINK_STATIC_PIE or LINK_STATIC. The options that some target's toolchain
# lacks are checked (add_build_flags_if_accepted), and the configure step
# names those it does not take; the rest, every g++ and mingw-w64 of the
# supported Debian releases takes.

include_guard(GLOBAL)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()

add_library(build_flags INTERFACE)
target_compile_options(build_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
  # No build paths in what we build, so that any checkout builds the same bytes.
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
# Keep the code generation options in ELF executables, where test_hardening
# reads them.
if(NOT WIN32)
  target_compile_options(build_flags INTERFACE -frecord-gcc-switches)
endif()
# A Windows executable holds the time it was linked unless told not to.
if(MINGW)
  target_link_options(build_flags INTERFACE LINKER:--no-insert-timestamp)
endif()

# Adds to build_flags those of the compile options (COMPILE) or link options
# (LINK, as the linker takes them) that the toolchain accepts for the target;
# a linker that only warns about an option does not accept it.
include(CheckCompilerFlag)
include(CheckLinkerFlag)
function(add_build_flags_if_accepted kind)
  foreach(option IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "ACCEPTS_${kind}_${option}" accepted)
    if(kind STREQUAL "COMPILE")
      check_compiler_flag(CXX "${option}" ${accepted})
      set(command target_compile_options)
    else()
      check_linker_flag(CXX "LINKER:--fatal-warnings,${option}" ${accepted})
      set(command target_link_options)
      set(option "LINKER:${option}")
    endif()
    if(${accepted})
      cmake_language(CALL ${command} build_flags INTERFACE ${option})
    else()
      message(STATUS "Not taken for this target: ${option}")
    endif()
  endforeach()
endfunction()

# Relative relocations packed into a table: less for the dynamic loader to
# do on every start. Such an executable needs a glibc that knows them
# (GLIBC_ABI_DT_RELR; debian/rules states its version for the package).
add_build_flags_if_accepted(LINK -z,pack-relative-relocs)

if(ENABLE_HARDENING)
  # CET (-fcf-protection) exists on x86 only.
  add_build_flags_if_accepted(COMPILE -fstack-protector-strong -fcf-protection=full)
  if(MINGW)
    # mingw-w64's C runtime has neither the stack protector's functions nor
    # the fortified ones: gcc's libssp brings them.
    target_link_libraries(build_flags INTERFACE ssp)
  endif()
  add_build_flags_if_accepted(LINK -z,relro -z,now)
  if(NOT ENABLE_SANITIZERS)  # AddressSanitizer replaces the checked functions
    # Unless the flags given already choose a level, as dpkg-buildflags' do.
    if(NOT "${CMAKE_CXX_FLAGS} ${CMAKE_C_FLAGS}" MATCHES "_FORTIFY_SOURCE")
      target_compile_definitions(build_flags INTERFACE
        $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    endif()
  endif()
endif()

# static_linkage: how LINK_STATIC_PIE or LINK_STATIC links the programs,
# static-pie or, where the target's C library has no rcrt1.o to start a
# static position-independent executable, all-static (and not
# position-independent); empty where they link the C library shared.
set(static_linkage "")
if(LINK_STATIC_PIE OR LINK_STATIC)
  # Checked alone: CMake 4's try_compile adds -pie or -no-pie after it for
  # POSITION_INDEPENDENT_CODE, which would link a dynamic or a plain static
  # executable instead, whatever the C library has.
  block()
    unset(CMAKE_POSITION_INDEPENDENT_CODE)
    check_linker_flag(CXX -static-pie LINKER_TAKES_STATIC_PIE)
  endblock()
  if(LINKER_TAKES_STATIC_PIE)
    set(static_linkage static-pie)
  elseif(LINK_STATIC_PIE)
    message(FATAL_ERROR "LINK_STATIC_PIE: this target's C library cannot link a "
      "static position-independent executable (it has no rcrt1.o); LINK_STATIC links one "
      "that is not position-independent")
  else()
    message(STATUS "Not taken for this target: -static-pie (its C library has no rcrt1.o): "
      "the programs are linked -static")
    set(static_linkage all-static)
  endif()
  # Given with the libraries, so that it comes after the -pie that
  # POSITION_INDEPENDENT_CODE puts among the link options: the last one wins.
  target_link_libraries(build_flags INTERFACE
    $<IF:$<STREQUAL:${static_linkage},static-pie>,-static-pie,-static>)
endif()

if(ENABLE_SANITIZERS)
  file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/sanitizers.txt sanitizers REGEX "^[^#]")
  separate_arguments(sanitizers UNIX_COMMAND "${sanitizers}")
  target_compile_options(build_flags INTERFACE ${sanitizers})
  target_link_options(build_flags INTERFACE ${sanitizers})
endif()

# Our C++ code is C++20.
target_compile_features(build_flags INTERFACE cxx_std_20)

