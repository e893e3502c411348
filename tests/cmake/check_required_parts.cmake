# A build cannot shrink without being asked: the project is configured with
# one Debian package hidden at a time (CMAKE_DISABLE_FIND_PACKAGE_<name>), and
# the configuration must stop with a message naming the part, the package and
# the option that builds without it; with that option off it must succeed.
#
# Variables: SOURCE_DIR, WORK_DIR, GENERATOR, C_COMPILER, CXX_COMPILER.

foreach(required SOURCE_DIR WORK_DIR GENERATOR C_COMPILER CXX_COMPILER)
  if(NOT ${required})
    message(FATAL_ERROR "check_required_parts.cmake needs -D${required}=...")
  endif()
endforeach()

# hidden package, Debian package named, part named, the option that leaves
# it out (named in the message) + the options of the parts that need it
set(cases
  EXPAT     libexpat1-dev    "measurement-file readers"  SPEKTREL_BUILD_READERS+SPEKTREL_BUILD_TOOLS
  CLI11     libcli11-dev     "command-line tool"         SPEKTREL_BUILD_TOOLS
  benchmark libbenchmark-dev "benchmarks"                SPEKTREL_BUILD_TOOLS)

function(configure_with name)
  set(build ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${build})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G ${GENERATOR}
            -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
            -DSPEKTREL_BUILD_TESTS=OFF ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  # Messages are wrapped at spaces: compare them as one line.
  string(REGEX REPLACE "[ \n]+" " " output "${output}")
  set(status ${status} PARENT_SCOPE)
  set(output "${output}" PARENT_SCOPE)
endfunction()

list(LENGTH cases count)
math(EXPR last "${count} - 1")
set(failures "")
foreach(index RANGE 0 ${last} 4)
  math(EXPR i1 "${index} + 1")
  math(EXPR i2 "${index} + 2")
  math(EXPR i3 "${index} + 3")
  list(GET cases ${index} hidden)
  list(GET cases ${i1} package)
  list(GET cases ${i2} part)
  list(GET cases ${i3} options)
  string(REPLACE "+" ";" options "${options}")
  list(GET options 0 option)
  list(TRANSFORM options PREPEND "-D")
  list(TRANSFORM options APPEND "=OFF")

  configure_with(without-${hidden} -DCMAKE_DISABLE_FIND_PACKAGE_${hidden}=ON)
  if(status EQUAL 0)
    list(APPEND failures "without ${hidden}: the configuration succeeded (a smaller build)")
  else()
    foreach(expected "${part}" "${package}" "-D${option}=OFF")
      string(FIND "${output}" "${expected}" position)
      if(position EQUAL -1)
        list(APPEND failures "without ${hidden}: the message does not name '${expected}': ${output}")
      endif()
    endforeach()
  endif()

  configure_with(without-${hidden}-asked -DCMAKE_DISABLE_FIND_PACKAGE_${hidden}=ON ${options})
  if(NOT status EQUAL 0)
    list(APPEND failures "without ${hidden} and with ${options}: the configuration failed: ${output}")
  endif()
  file(REMOVE_RECURSE ${WORK_DIR}/without-${hidden} ${WORK_DIR}/without-${hidden}-asked)
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "every missing package stops the configuration, naming it; each option builds without its part")
