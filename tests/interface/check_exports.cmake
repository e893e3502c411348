# Fails unless the dynamic symbol table defines exactly the exports of the
# interface description (cmake/SpektrelExports.cmake, generated from it).
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/SpektrelElfSymbols.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/SpektrelExports.cmake)
spektrel_elf_exports(${NM} ${LIBRARY} found not_code)
set(expected ${SPEKTREL_EXPORTS})
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exported symbols differ.\n  expected: ${expected}\n  found:    ${found}")
endif()
if(not_code)
  message(FATAL_ERROR "exports that are not functions in the text section: ${not_code}")
endif()
message(STATUS "exactly the nine exports are visible")
