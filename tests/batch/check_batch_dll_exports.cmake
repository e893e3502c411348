# Fails unless spektrel_batch.dll's export table holds exactly the
# spektrel_batch_* functions of its header, and it imports nothing but
# spektrel.dll and system DLLs (the runtimes linked in, as in spektrel.dll).
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/SpektrelDllTables.cmake)
file(STRINGS ${HEADER} declarations REGEX "^SPEKTREL_BATCH_API")
set(expected)
foreach(declaration IN LISTS declarations)
  if(declaration MATCHES "(spektrel_batch_[a-z_]+)\\(")
    list(APPEND expected ${CMAKE_MATCH_1})
  endif()
endforeach()
list(SORT expected)
spektrel_dll_tables(${OBJDUMP} ${LIBRARY} exported imported)
if(NOT expected OR NOT exported STREQUAL expected)
  message(FATAL_ERROR "exports differ.\n  header: ${expected}\n  found:  ${exported}")
endif()
spektrel_require_system_imports(${LIBRARY} "${imported}" "^spektrel\\.dll$")
message(STATUS "exports: ${exported}; imports: ${imported}")
