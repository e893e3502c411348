# Fails unless the DLL's export table holds exactly the names of the
# module-definition file, undecorated, and the DLL imports nothing but system
# DLLs: a host on a bare Windows must find every dependency in system32.
if(NOT OBJDUMP)
  message(FATAL_ERROR "no objdump for the target: set CMAKE_OBJDUMP")
endif()
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY}
  OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${headers}")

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

# The name pointer table, "[Ordinal/Name Pointer] Table" followed by lines
# "[   0] name", and the DLL names of the import tables.
set(exported)
set(imported)
set(in_names FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(in_names TRUE)
  elseif(in_names AND line MATCHES "^[ \t]+\\[ *[0-9]+\\] (.+)$")
    list(APPEND exported "${CMAKE_MATCH_1}")
  elseif(in_names)
    set(in_names FALSE)
  endif()
  if(line MATCHES "^[ \t]*DLL Name: (.+)$")
    list(APPEND imported "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT exported)
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "exports differ.\n  expected: ${expected}\n  found:    ${exported}")
endif()

# Only the operating system's own DLLs: the C and C++ runtimes of the
# compiler are linked in, so no libstdc++-6.dll, libgcc_s_seh-1.dll or
# libwinpthread-1.dll has to travel with the library.
if(NOT imported)
  message(FATAL_ERROR "no import table found in ${LIBRARY}")
endif()
foreach(dll IN LISTS imported)
  string(TOLOWER "${dll}" dll_lower)
  if(NOT dll_lower MATCHES "^(kernel32|msvcrt)\\.dll$" AND NOT dll_lower MATCHES "^api-ms-win-.*\\.dll$")
    message(FATAL_ERROR "${LIBRARY} imports ${dll}, which is not a system DLL (imports: ${imported})")
  endif()
endforeach()
message(STATUS "exports: ${exported}; imports: ${imported}")
