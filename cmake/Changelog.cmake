# The project's version and the day of its release, read off
# debian/changelog, which records both: RELEASE_VERSION, the version of the
# newest entry less what a rebuild adds to it (1.0.0+b1 is a rebuild of
# 1.0.0), and RELEASE_DATE (YYYY-MM-DD), the day of the newest entry that is
# not a rebuild's (binary-only).

include_guard(GLOBAL)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../debian/changelog changelog
  REGEX "^(valorpi \\(| -- )")
list(GET changelog 0 newest)
if(NOT newest MATCHES "^valorpi \\(([0-9]+(\\.[0-9]+)*)[^)]*\\) ")
  message(FATAL_ERROR "debian/changelog: no version in its first line: ${newest}")
endif()
set(RELEASE_VERSION ${CMAKE_MATCH_1})

set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(RELEASE_DATE "")
foreach(line IN LISTS changelog)
  if(line MATCHES "^valorpi ")
    string(FIND "${line}" "binary-only=yes" rebuild)
  elseif(rebuild EQUAL -1 AND line MATCHES ">  [A-Z][a-z]+, ([0-9]+) ([A-Z][a-z]+) ([0-9]+) ")
    list(FIND months ${CMAKE_MATCH_2} month)
    math(EXPR month "${month} + 101")  # 1 to 12, after a 1 that is dropped
    math(EXPR day "${CMAKE_MATCH_1} + 100")
    string(SUBSTRING ${month} 1 2 month)
    string(SUBSTRING ${day} 1 2 day)
    set(RELEASE_DATE ${CMAKE_MATCH_3}-${month}-${day})
    break()
  endif()
endforeach()
if(NOT RELEASE_DATE MATCHES "^[0-9]+-[01][0-9]-[0-3][0-9]$")
  message(FATAL_ERROR "debian/changelog: no date in the trailer of a release's entry")
endif()
