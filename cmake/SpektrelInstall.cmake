# How every shared library of the project is installed: the library with its
# SONAME link in the runtime component, the development link, the headers
# and the import library in the development component, the target in the
# CMake package (find_package(Spektrel) gives Spektrel::<name>) and a
# pkg-config file. The components are the Debian packages' contents
# (cmake/SpektrelPackaging.cmake): runtime -> libspektrel1, development ->
# libspektrel-dev, tool -> spektrel.
#
# spektrel_install_library(<target> EXPORT_NAME <name> PKGCONFIG <module>
#                          DESCRIPTION <text> [REQUIRES <module>...])
include_guard(GLOBAL)
include(GNUInstallDirs)

# The pkg-config files find the prefix from their own place, so that the
# tree serves wherever it is installed (cmake --install --prefix, a moved
# copy, a package). A folder given as an absolute path (-DCMAKE_INSTALL_LIBDIR=
# /usr/lib64) stands as given; the prefix is then the configured one.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(SPEKTREL_PKGCONFIG_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH SPEKTREL_PKGCONFIG_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
  string(REGEX REPLACE "/$" "" SPEKTREL_PKGCONFIG_TO_PREFIX "${SPEKTREL_PKGCONFIG_TO_PREFIX}")
  set(SPEKTREL_PKGCONFIG_PREFIX "\${pcfiledir}/${SPEKTREL_PKGCONFIG_TO_PREFIX}")
endif()
foreach(folder LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${folder}}")
    set(SPEKTREL_PKGCONFIG_${folder} "${CMAKE_INSTALL_${folder}}")
  else()
    set(SPEKTREL_PKGCONFIG_${folder} "\${prefix}/${CMAKE_INSTALL_${folder}}")
  endif()
endforeach()

function(spektrel_install_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "EXPORT_NAME;PKGCONFIG;DESCRIPTION" "REQUIRES")
  foreach(required EXPORT_NAME PKGCONFIG DESCRIPTION)
    if(NOT arg_${required})
      message(FATAL_ERROR "spektrel_install_library(${target}) needs ${required}")
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${arg_EXPORT_NAME})
  install(TARGETS ${target} EXPORT SpektrelTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

  set(pc_name ${arg_PKGCONFIG})
  set(pc_description "${arg_DESCRIPTION}")
  list(JOIN arg_REQUIRES ", " pc_requires)
  get_target_property(pc_library ${target} OUTPUT_NAME)
  if(NOT pc_library)
    set(pc_library ${target})
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/spektrel.pc.in
    ${PROJECT_BINARY_DIR}/pkgconfig/${pc_name}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${pc_name}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
endfunction()
