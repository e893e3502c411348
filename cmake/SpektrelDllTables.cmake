# The export and import tables of a Windows DLL as objdump -p prints them, for
# the scripts that check what each of Spektrel's DLLs shows a host and needs.

# The names of the DLL's export table into <exported>, the DLL names of its
# import tables into <imported>.
function(spektrel_dll_tables objdump library exported imported)
  execute_process(COMMAND ${objdump} -p ${library} OUTPUT_VARIABLE headers RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${objdump} -p failed on ${library}")
  endif()
  # The name pointer table, "[Ordinal/Name Pointer] Table" followed by lines
  # "[   0] name", and the "DLL Name:" lines of the import tables.
  string(REPLACE "\n" ";" lines "${headers}")
  set(names)
  set(dlls)
  set(in_names FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
      set(in_names TRUE)
    elseif(in_names AND line MATCHES "^[ \t]+\\[ *[0-9]+\\] (.+)$")
      list(APPEND names "${CMAKE_MATCH_1}")
    elseif(in_names)
      set(in_names FALSE)
    endif()
    if(line MATCHES "^[ \t]*DLL Name: (.+)$")
      list(APPEND dlls "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(SORT names)
  set(${exported} "${names}" PARENT_SCOPE)
  set(${imported} "${dlls}" PARENT_SCOPE)
endfunction()

# Fails unless every imported DLL is one of the operating system's own or
# matches <also> (a regular expression on the lower-case name, "" for none):
# the C and C++ runtimes of the compiler are linked in, so no
# libstdc++-6.dll, libgcc_s_seh-1.dll or libwinpthread-1.dll has to travel
# with a DLL.
function(spektrel_require_system_imports library imported also)
  if(NOT imported)
    message(FATAL_ERROR "no import table found in ${library}")
  endif()
  foreach(dll IN LISTS imported)
    string(TOLOWER "${dll}" dll_lower)
    if(dll_lower MATCHES "^(kernel32|msvcrt)\\.dll$" OR dll_lower MATCHES "^api-ms-win-.*\\.dll$")
      continue()
    endif()
    if(also AND dll_lower MATCHES "${also}")
      continue()
    endif()
    message(FATAL_ERROR "${library} imports ${dll}, which is not a system DLL (imports: ${imported})")
  endforeach()
endfunction()
