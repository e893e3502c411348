# The pkg-config files name the folders they were installed with: a folder
# given as an absolute path stands as given, a relative one is found from the
# file's own place. The project is configured (not built) for each case and
# the generated spektrel.pc is read.
#
# Variables: SOURCE_DIR, WORK_DIR, GENERATOR, C_COMPILER, CXX_COMPILER.
cmake_minimum_required(VERSION 3.25)

foreach(required SOURCE_DIR WORK_DIR GENERATOR C_COMPILER CXX_COMPILER)
  if(NOT ${required})
    message(FATAL_ERROR "check_pkgconfig_dirs.cmake needs -D${required}=...")
  endif()
endforeach()

# name, libdir, includedir, then the three lines the file must hold
set(cases
  "absolute" "/opt/spektrel/lib64" "/opt/spektrel/include/spektrel"
    "prefix=/usr/local" "libdir=/opt/spektrel/lib64" "includedir=/opt/spektrel/include/spektrel"
  "absolute-headers" "lib/x86_64-linux-gnu" "/opt/spektrel/include"
    "prefix=\${pcfiledir}/../../.." "libdir=\${prefix}/lib/x86_64-linux-gnu" "includedir=/opt/spektrel/include")

set(failures "")
list(LENGTH cases count)
math(EXPR last "${count} - 1")
foreach(index RANGE 0 ${last} 6)
  list(SUBLIST cases ${index} 6 case)
  list(POP_FRONT case name libdir includedir)
  set(build ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${build})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G ${GENERATOR}
            -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
            -DCMAKE_INSTALL_PREFIX=/usr/local -DCMAKE_INSTALL_LIBDIR=${libdir}
            -DCMAKE_INSTALL_INCLUDEDIR=${includedir}
            -DSPEKTREL_BUILD_TESTS=OFF -DSPEKTREL_BUILD_TOOLS=OFF -DSPEKTREL_BUILD_READERS=OFF
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    list(APPEND failures "${name}: the configuration failed: ${output}")
    continue()
  endif()
  file(STRINGS ${build}/pkgconfig/spektrel.pc lines)
  foreach(expected IN LISTS case)
    if(NOT expected IN_LIST lines)
      list(JOIN lines "\n  " text)
      list(APPEND failures "${name}: spektrel.pc lacks '${expected}':\n  ${text}")
    endif()
  endforeach()
  file(REMOVE_RECURSE ${build})
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "the pkg-config files name absolute folders as given and relative ones from their own place")
