# The build machine's Python 3 (find_package(Python3)), for the checks and
# tests written in Python.
#
# spektrel_python_with_modules(<variable> <module>...) sets <variable> to an
# interpreter that imports every module: Python3_EXECUTABLE when it does, else
# the first python3 on the PATH that does (a version manager's interpreter
# often comes first and lacks the Debian packages python3-pytest and
# python3-numpy); empty when none does.
include_guard(GLOBAL)
find_package(Python3 COMPONENTS Interpreter)

function(spektrel_python_with_modules variable)
  list(JOIN ARGN ", " imports)
  set(candidates "")
  if(Python3_EXECUTABLE)
    list(APPEND candidates "${Python3_EXECUTABLE}")
  endif()
  if(CMAKE_HOST_WIN32)
    set(path_entries "$ENV{PATH}")
  else()
    string(REPLACE ":" ";" path_entries "$ENV{PATH}")
  endif()
  foreach(directory IN LISTS path_entries)
    if(directory AND EXISTS "${directory}/python3" AND NOT IS_DIRECTORY "${directory}/python3")
      list(APPEND candidates "${directory}/python3")
    endif()
  endforeach()
  foreach(candidate IN LISTS candidates)
    execute_process(COMMAND "${candidate}" -c "import ${imports}"
      RESULT_VARIABLE missing OUTPUT_QUIET ERROR_QUIET)
    if(missing EQUAL 0)
      set(${variable} "${candidate}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${variable} "" PARENT_SCOPE)
endfunction()
