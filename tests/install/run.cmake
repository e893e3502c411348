# Installs the build tree BUILD_DIR into a fresh prefix under WORK_DIR with
# `cmake --install --prefix`, checks what the tree holds, then builds the
# consumer project against it twice, once through the CMake package and once
# through pkg-config, and runs both programs.
#
# Variables: BUILD_DIR, SOURCE_DIR, WORK_DIR, LIBDIR, INCLUDEDIR, CONFIG,
# GENERATOR, C_COMPILER, C_FLAGS, LINKER_FLAGS (the last two so that a
# sanitizer build's consumer carries the same runtime as the library).

function(run_step description)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${description} failed (${status}):\n${output}")
  endif()
  message(STATUS "${description}: ok")
  set(step_output "${output}" PARENT_SCOPE)
endfunction()

foreach(required BUILD_DIR SOURCE_DIR WORK_DIR LIBDIR INCLUDEDIR GENERATOR C_COMPILER)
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

# The library with its SONAME link, the header, the CMake package, pkg-config.
foreach(installed
    ${LIBDIR}/libspektrel.so
    ${LIBDIR}/libspektrel.so.1
    ${INCLUDEDIR}/spektrel.h
    ${LIBDIR}/cmake/Spektrel/SpektrelConfig.cmake
    ${LIBDIR}/cmake/Spektrel/SpektrelConfigVersion.cmake
    ${LIBDIR}/cmake/Spektrel/SpektrelTargets.cmake
    ${LIBDIR}/pkgconfig/spektrel.pc)
  if(NOT EXISTS ${prefix}/${installed})
    message(FATAL_ERROR "the installed tree lacks ${installed}")
  endif()
endforeach()
foreach(link libspektrel.so libspektrel.so.1)
  if(NOT IS_SYMLINK ${prefix}/${LIBDIR}/${link})
    message(FATAL_ERROR "${LIBDIR}/${link} is not a symbolic link")
  endif()
endforeach()

# Only the installed tree may serve the consumer: no search path of the
# caller's, no other pkg-config folder.
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_LIBDIR} ${prefix}/${LIBDIR}/pkgconfig)
unset(ENV{CMAKE_PREFIX_PATH})
unset(ENV{LD_LIBRARY_PATH})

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
      -DSPEKTREL_INSTALLED_PREFIX=${prefix})
  run_step("build the consumer (${way})" ${CMAKE_COMMAND} --build ${consumer_build})
  run_step("run the consumer (${way})" ${consumer_build}/consumer)
  message(STATUS "${step_output}")
  # Hosts record the SONAME, not the development link, so that a compatible
  # update of the library replaces it underneath them.
  find_program(READELF NAMES readelf)
  if(READELF)
    run_step("read the consumer's dynamic section (${way})" ${READELF} -d ${consumer_build}/consumer)
    if(NOT step_output MATCHES "NEEDED[^\n]*\\[libspektrel\\.so\\.1\\]")
      message(FATAL_ERROR "the consumer (${way}) does not need libspektrel.so.1:\n${step_output}")
    endif()
  endif()
endforeach()
