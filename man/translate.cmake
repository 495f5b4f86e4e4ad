# Makes the translated manual page of LANGUAGE from the English one and its
# catalogue po/LANGUAGE.po, with po4a, into OUTPUT (the page's @-variables
# replaced), working in WORK_DIR. Stops, naming them, where strings of the
# English page have no current translation: po4a would leave the page out.
# Whatever it stops on, it leaves no page behind, in OUTPUT nor compressed
# in COMPRESSED, so that no older one is installed.
#
# cmake -DPO4A=... -DMSGATTRIB=... -DSOURCE_DIR=... -DWORK_DIR=... -DLANGUAGE=...
#       -DOUTPUT=... -DCOMPRESSED=... -DPROJECT_VERSION=... -DMANUAL_DATE=...
#       -P translate.cmake

file(REMOVE ${OUTPUT} ${COMPRESSED})
file(REMOVE_RECURSE ${WORK_DIR})
# po4a works on a copy of the English page and the catalogue, so that the
# source tree stays as it is. It brings the catalogue up to date with the
# English page (--force: whatever the files' times say) and writes the page
# only if every string is translated (--keep 100). It hands the absolute
# paths of its files on to gettext's tools without quoting them: where
# WORK_DIR's path has a blank, it works in a directory of its own under
# TMPDIR, whose results are then moved to WORK_DIR.
set(run ${WORK_DIR})
if(WORK_DIR MATCHES "[ \t]")
  set(run /tmp)
  if(DEFINED ENV{TMPDIR})
    set(run $ENV{TMPDIR})
  endif()
  string(RANDOM LENGTH 12 name)
  string(APPEND run /valorpi-po4a-${name})
endif()
file(MAKE_DIRECTORY ${run}/po)
file(COPY ${SOURCE_DIR}/listpi.1 ${SOURCE_DIR}/po4a.cfg DESTINATION ${run})
# The catalogue, and the addendum that po4a puts at the end of the page (its
# translator and where to report a mistake).
file(COPY ${SOURCE_DIR}/po/${LANGUAGE}.po ${SOURCE_DIR}/po/${LANGUAGE}.add DESTINATION ${run}/po)
execute_process(COMMAND ${PO4A} --force --keep 100 po4a.cfg
  WORKING_DIRECTORY ${run}
  RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT run STREQUAL WORK_DIR)
  file(COPY ${run}/ DESTINATION ${WORK_DIR})
  file(REMOVE_RECURSE ${run})
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "po4a failed:\n${log}")
endif()

# The strings without a translation, and those whose English has changed
# since they were translated (fuzzy).
set(catalogue ${WORK_DIR}/po/${LANGUAGE}.po)
set(missing "")
foreach(kind --untranslated --only-fuzzy)
  execute_process(COMMAND ${MSGATTRIB} ${kind} --no-obsolete --no-wrap ${catalogue}
    RESULT_VARIABLE status OUTPUT_VARIABLE entries)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "msgattrib could not read ${catalogue}")
  endif()
  # Less the catalogue's header, the first entry.
  string(FIND "${entries}" "\n\n" header_end)
  if(header_end GREATER -1)
    math(EXPR header_end "${header_end} + 2")
    string(SUBSTRING "${entries}" ${header_end} -1 entries)
    string(APPEND missing "${entries}\n")
  endif()
endforeach()
if(NOT missing STREQUAL "")
  message(NOTICE "man/po/${LANGUAGE}.po has no current translation of these strings "
    "of man/listpi.1:\n\n${missing}")
  message(FATAL_ERROR "The ${LANGUAGE} manual page is behind the English one: "
    "docs/translation.md says how to bring its catalogue up to date.")
endif()
if(NOT EXISTS ${WORK_DIR}/${LANGUAGE}/listpi.1)
  message(FATAL_ERROR "po4a made no ${LANGUAGE} page:\n${log}")
endif()

file(READ ${WORK_DIR}/${LANGUAGE}/listpi.1 page)
# po4a writes every hyphen of the title line as a minus sign, which makes
# the date one that no formatter reads, and leaves a blank after a macro
# that has no arguments.
string(REGEX MATCH "\n\\.TH [^\n]*" title "${page}")
string(REPLACE "\\-" "-" dated_title "${title}")
string(REPLACE "${title}" "${dated_title}" page "${page}")
string(REGEX REPLACE " +\n" "\n" page "${page}")
string(CONFIGURE "${page}" page @ONLY)
file(WRITE ${OUTPUT} "${page}")
