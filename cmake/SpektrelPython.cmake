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

# spektrel_python_test_classes(<variable> <file>) sets <variable> to the
# unittest classes of the Python test file <file> (list_test_classes.py reads
# it without importing it). The file is a configure dependency: a class added
# to it is registered at the next build.
function(spektrel_python_test_classes variable file)
  if(NOT Python3_EXECUTABLE)
    message(FATAL_ERROR "listing the test classes of ${file} needs Python 3 (Debian package python3)")
  endif()
  execute_process(
    COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/list_test_classes.py" "${file}"
    RESULT_VARIABLE status OUTPUT_VARIABLE names ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot list the test classes of ${file}: ${error}")
  endif()
  string(STRIP "${names}" names)
  string(REPLACE "\n" ";" names "${names}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
  set(${variable} ${names} PARENT_SCOPE)
endfunction()
