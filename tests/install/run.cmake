# Installs the build tree BUILD_DIR into a fresh prefix under WORK_DIR with
# `cmake --install --prefix`, checks what the tree holds, then builds the
# consumer project against it twice, once through the CMake package and once
# through pkg-config, and runs both programs.
#
# Variables: BUILD_DIR, SOURCE_DIR, WORK_DIR, LIBDIR, INCLUDEDIR, CONFIG,
# GENERATOR, C_COMPILER, C_FLAGS, LINKER_FLAGS (the last two so that a
# sanitizer build's consumer carries the same runtime as the library),
# LIBRARIES (the installed libraries, separated by "|").

function(run_step description)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${description} failed (${status}):\n${output}")
  endif()
  message(STATUS "${description}: ok")
  set(step_output "${output}" PARENT_SCOPE)
endfunction()

foreach(required BUILD_DIR SOURCE_DIR WORK_DIR LIBDIR INCLUDEDIR GENERATOR C_COMPILER LIBRARIES)
  if(NOT ${required})
    message(FATAL_ERROR "run.cmake needs -D${required}=...")
  endif()
endforeach()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

set(config_argument)
if(CONFIG)
  set(config_argument --config ${CONFIG})
endif()
run_step("install into ${prefix}"
  ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} ${config_argument})

# Each library with its SONAME link and development link, the headers, the
# CMake package, a pkg-config file each.
string(REPLACE "|" ";" libraries "${LIBRARIES}")
set(installed_files
    ${INCLUDEDIR}/spektrel.h
    ${INCLUDEDIR}/spektrel_version.h
    ${LIBDIR}/cmake/Spektrel/SpektrelConfig.cmake
    ${LIBDIR}/cmake/Spektrel/SpektrelConfigVersion.cmake
    ${LIBDIR}/cmake/Spektrel/SpektrelTargets.cmake)
set(headers_spektrel_batch spektrel_batch.h)
set(headers_spektrel_readers spektrel_readers.h)
set(headers_spektrel_host spektrel_host.h)
set(headers_spektrel_qc spektrel_qc.h spektrel_qc_standards.h)
foreach(library IN LISTS libraries)
  string(REPLACE "_" "-" module ${library})
  list(APPEND installed_files ${LIBDIR}/lib${library}.so ${LIBDIR}/lib${library}.so.1
                              ${LIBDIR}/pkgconfig/${module}.pc)
  foreach(header IN LISTS headers_${library})
    list(APPEND installed_files ${INCLUDEDIR}/${header})
  endforeach()
  foreach(link lib${library}.so lib${library}.so.1)
    list(APPEND installed_links ${LIBDIR}/${link})
  endforeach()
endforeach()
foreach(installed IN LISTS installed_files)
  if(NOT EXISTS ${prefix}/${installed})
    message(FATAL_ERROR "the installed tree lacks ${installed}")
  endif()
endforeach()
foreach(link IN LISTS installed_links)
  if(NOT IS_SYMLINK ${prefix}/${link})
    message(FATAL_ERROR "${link} is not a symbolic link")
  endif()
endforeach()

# Only the installed tree may serve the consumer: no search path of the
# caller's, no other pkg-config folder.
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_LIBDIR} ${prefix}/${LIBDIR}/pkgconfig)
unset(ENV{CMAKE_PREFIX_PATH})
unset(ENV{LD_LIBRARY_PATH})

set(programs "")
foreach(library IN LISTS libraries)
  string(REGEX REPLACE "^spektrel_?" "" part "${library}")
  if(part STREQUAL "")
    list(APPEND programs consumer)
  else()
    list(APPEND programs consumer_${part})
  endif()
endforeach()
foreach(way package pkg-config)
  set(consumer_build ${WORK_DIR}/consumer-${way})
  run_step("configure the consumer (${way})"
    ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/consumer -B ${consumer_build}
      -G ${GENERATOR}
      -DCMAKE_BUILD_TYPE=${CONFIG}
      -DCMAKE_C_COMPILER=${C_COMPILER}
      "-DCMAKE_C_FLAGS=${C_FLAGS}"
      "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
      -DCMAKE_PREFIX_PATH=${prefix}
      -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
      -DSPEKTREL_CONSUMER_VIA=${way}
      -DSPEKTREL_INSTALLED_PREFIX=${prefix}
      "-DSPEKTREL_CONSUMER_LIBRARIES=${LIBRARIES}")
  run_step("build the consumer (${way})" ${CMAKE_COMMAND} --build ${consumer_build})
  # Hosts record the SONAME, not the development link, so that a compatible
  # update of the library replaces it underneath them.
  find_program(READELF NAMES readelf)
  foreach(program library IN ZIP_LISTS programs libraries)
    run_step("run ${program} (${way})" ${consumer_build}/${program})
    message(STATUS "${step_output}")
    if(READELF)
      run_step("read the dynamic section of ${program} (${way})" ${READELF} -d ${consumer_build}/${program})
      if(NOT step_output MATCHES "NEEDED[^\n]*\\[lib${library}\\.so\\.1\\]")
        message(FATAL_ERROR "${program} (${way}) does not need lib${library}.so.1:\n${step_output}")
      endif()
    endif()
  endforeach()
endforeach()
