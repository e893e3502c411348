# Fails unless the DLL's export table holds exactly the names of the
# module-definition file, undecorated, and the DLL imports nothing but system
# DLLs: a host on a bare Windows must find every dependency in system32.
if(NOT OBJDUMP)
  message(FATAL_ERROR "no objdump for the target: set CMAKE_OBJDUMP")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/SpektrelDllTables.cmake)

# The names the module-definition file exports, one per line below EXPORTS.
file(STRINGS ${DEFINITION} definition_lines)
set(expected)
set(in_exports FALSE)
foreach(line IN LISTS definition_lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "EXPORTS")
    set(in_exports TRUE)
  elseif(in_exports AND line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)$")
    list(APPEND expected ${CMAKE_MATCH_1})
  endif()
endforeach()
list(SORT expected)
list(LENGTH expected expected_count)
if(NOT expected_count EQUAL 9)
  message(FATAL_ERROR "${DEFINITION} names ${expected_count} exports, not nine: ${expected}")
endif()

spektrel_dll_tables(${OBJDUMP} ${LIBRARY} exported imported)
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "exports differ.\n  expected: ${expected}\n  found:    ${exported}")
endif()

# Only the operating system's own DLLs: a host on a bare Windows finds them.
spektrel_require_system_imports(${LIBRARY} "${imported}" "")
message(STATUS "exports: ${exported}; imports: ${imported}")
