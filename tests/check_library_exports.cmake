# Fails unless a shared library of the project makes visible exactly the
# functions its C header declares with <PREFIX>_API (PREFIX spektrel_batch:
# SPEKTREL_BATCH_API spektrel_batch_...), at least AT_LEAST of them (default
# 1): the dynamic symbol table (NM given), each export code in the text
# section, or the DLL's export table (OBJDUMP given), where the DLL must also
# import nothing but system DLLs and those matching ALSO_IMPORTS (the C and
# C++ runtimes are linked in).
string(TOUPPER "${PREFIX}_API" api)
file(READ ${HEADER} header)
string(REGEX MATCHALL "${api}[^(]*[ *](${PREFIX}_[a-z_]+)\\(" declarations "${header}")
set(expected)
foreach(declaration IN LISTS declarations)
  string(REGEX REPLACE ".*[ *](${PREFIX}_[a-z_]+)\\($" "\\1" name "${declaration}")
  list(APPEND expected ${name})
endforeach()
list(SORT expected)
if(NOT AT_LEAST)
  set(AT_LEAST 1)
endif()

set(found)
set(imported)
if(OBJDUMP)
  include(${CMAKE_CURRENT_LIST_DIR}/../cmake/SpektrelDllTables.cmake)
  spektrel_dll_tables(${OBJDUMP} ${LIBRARY} found imported)
else()
  include(${CMAKE_CURRENT_LIST_DIR}/../cmake/SpektrelElfSymbols.cmake)
  spektrel_elf_exports(${NM} ${LIBRARY} found not_code)
  if(not_code)
    message(FATAL_ERROR "exports that are not functions in the text section: ${not_code}")
  endif()
endif()
list(SORT found)
list(LENGTH expected count)
if(count LESS AT_LEAST OR NOT found STREQUAL expected)
  message(FATAL_ERROR "exported symbols differ from the header.\n  declared: ${expected}\n  found:    ${found}")
endif()

if(OBJDUMP)
  spektrel_require_system_imports(${LIBRARY} "${imported}" "${ALSO_IMPORTS}")
  message(STATUS "the ${count} functions of the header and nothing else are exported; imports: ${imported}")
else()
  message(STATUS "the ${count} functions of the header and nothing else are visible")
endif()
