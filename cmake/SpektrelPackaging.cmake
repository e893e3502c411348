# Debian packages made by CPack from the install components
# (cmake/SpektrelInstall.cmake): tools/package-deb.sh configures with
# -DSPEKTREL_DEBIAN_PACKAGES=ON and -DCMAKE_INSTALL_PREFIX=/usr, then runs
# cpack. The packages:
#   libspektrel1     the shared libraries, each with its SONAME
#   libspektrel-dev  headers, CMake package, pkg-config files, development links
#   spektrel         the command-line tool and its manual page
# Their version is the project's (project(VERSION) in CMakeLists.txt); their
# dependencies on other packages are computed by dpkg-shlibdeps.
include_guard(GLOBAL)

set(SPEKTREL_PACKAGE_CONTACT "Spektrel developers <spektrel@example.org>" CACHE STRING
  "The Maintainer of the Debian packages: a name and a mail address")
if(NOT SPEKTREL_DEBIAN_PACKAGES)
  return()
endif()
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "Debian packages install into /usr: configure with -DCMAKE_INSTALL_PREFIX=/usr")
endif()
if(NOT SPEKTREL_BUILD_TOOLS OR NOT SPEKTREL_BUILD_READERS)
  message(FATAL_ERROR "the Debian packages hold every library and the tool: SPEKTREL_BUILD_TOOLS and "
                      "SPEKTREL_BUILD_READERS must be ON")
endif()
find_program(SPEKTREL_GZIP gzip REQUIRED)

set(spektrel_debian_packages runtime libspektrel1 development libspektrel-dev tool spektrel)

# Each package carries the copyright and the changelog in its own
# /usr/share/doc/<package>/; a native package's changelog is changelog.gz,
# compressed without name or time so that the package is reproducible. The
# changelog's date is SOURCE_DATE_EPOCH when that is set.
string(TIMESTAMP SPEKTREL_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(spektrel_debian_dir ${PROJECT_BINARY_DIR}/debian)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${spektrel_debian_dir}/changelog @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian/copyright)
execute_process(COMMAND ${SPEKTREL_GZIP} -9nc INPUT_FILE ${spektrel_debian_dir}/changelog
  OUTPUT_FILE ${spektrel_debian_dir}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
list(LENGTH spektrel_debian_packages spektrel_debian_count)
math(EXPR spektrel_debian_last "${spektrel_debian_count} - 1")
foreach(index RANGE 0 ${spektrel_debian_last} 2)
  math(EXPR name_index "${index} + 1")
  list(GET spektrel_debian_packages ${index} component)
  list(GET spektrel_debian_packages ${name_index} package)
  string(TOUPPER ${component} upper)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${spektrel_debian_dir}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME spektrel)
set(CPACK_PACKAGE_VENDOR "Spektrel developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${SPEKTREL_PACKAGE_CONTACT}")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development tool)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries of this build are found by dpkg-shlibdeps in the build tree;
# the dependencies between the three packages are stated below instead.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(spektrel_exact "libspektrel1 (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# dpkg-shlibdeps reads the shlibs file of libspektrel1 when another package
# links these libraries; the trigger runs ldconfig after install and removal.
# (Only libspektrel1 holds shared libraries, so only it gets a shlibs file.)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${spektrel_exact}")
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "${spektrel_exact}")

set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
"colour calculation and calibration library of a spectrophotometer
The shared libraries of Spektrel, the colour-calculation and calibration
library of a spectrophotometer with a 128-pixel spectral sensor: the
library with its nine C exports (pre-radiance and virtual radiance factors,
colour values, colour differences, indices and densities), the batch
library over arrays, the measurement-file readers, the host layer and the
quality-control library.")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
"colour calculation and calibration library (development files)
The C headers of the Spektrel libraries, their CMake package
(find_package(Spektrel)), their pkg-config files and the development links,
for building hosts of the library.")
set(CPACK_COMPONENT_TOOL_DESCRIPTION
"command-line tool of the Spektrel colour library
spektrel computes colour values, colour differences, indices and densities
of spectra in CGATS, ArgyllCMS, CSV and CxF3 files, runs raw instrument
readings through the calibration, plots spectra, and checks samples against
their standards with tolerances, verdicts and an HTML report (spektrel qc).")

include(CPack)
