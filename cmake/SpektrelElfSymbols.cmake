# The dynamic symbol table of a shared library as nm -D prints it, for the
# scripts that check what each of Spektrel's libraries shows a host.

# The defined dynamic symbols into <defined> (sorted), those of them that are
# not code in the text section into <not_code> as "name (kind)". The version
# node of the SONAME is an absolute symbol, neither code nor an export, and is
# left out.
function(spektrel_elf_exports nm library defined not_code)
  execute_process(COMMAND ${nm} -D --defined-only ${library}
    OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm failed on ${library}")
  endif()
  string(REPLACE "\n" ";" lines "${symbols}")
  set(names)
  set(others)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.+)$")
      if(CMAKE_MATCH_1 STREQUAL "A")
        continue()
      endif()
      list(APPEND names "${CMAKE_MATCH_2}")
      # Hosts call every export: each must be code, not data or an alias.
      if(NOT CMAKE_MATCH_1 STREQUAL "T")
        list(APPEND others "${CMAKE_MATCH_2} (${CMAKE_MATCH_1})")
      endif()
    endif()
  endforeach()
  list(SORT names)
  set(${defined} "${names}" PARENT_SCOPE)
  set(${not_code} "${others}" PARENT_SCOPE)
endfunction()
