# table_row(TABLE NAME PREFIX): the row NAME of cmake/TABLE (architectures.txt,
# windows.txt), its fields read by the names of the table's header line
# ("# name COLUMN..."): each in PREFIX_COLUMN. Stops where the table has no
# such row.

include_guard(GLOBAL)
function(table_row table name prefix)
  set(path ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${table})
  file(STRINGS ${path} header REGEX "^# name ")
  file(STRINGS ${path} row REGEX "^${name} ")
  if(NOT row)
    message(FATAL_ERROR "cmake/${table}: no row ${name}")
  endif()
  string(REGEX REPLACE "^# " "" header "${header}")
  string(REGEX REPLACE " +" ";" columns "${header}")
  string(REGEX REPLACE " +" ";" fields "${row}")
  foreach(column field IN ZIP_LISTS columns fields)
    set(${prefix}_${column} "${field}" PARENT_SCOPE)
  endforeach()
endfunction()
