# How each library of the project with a C interface of its own (libspektrel,
# the readers, the host layer, quality control) is built: its objects once,
# and from them
#   <name>         the shared library that hosts load: the C interface and
#                  nothing else (the version script, or the .def file on
#                  Windows, where the C and C++ runtimes are linked in so
#                  that it needs system DLLs only), installed as
#                  cmake/SpektrelInstall.cmake installs every library;
#   <name>_static  the same objects as a static library, for the tool and
#                  the tests, which reach the C++ interfaces through it.
# The objects are position-independent with every symbol hidden but what the
# library's export macro shows (<BUILDING> defined while they compile);
# <STATIC> tells the headers of a static library's users that nothing is
# imported.
#
# spektrel_add_library(<name> SOURCES <file>... BUILDING <macro> STATIC <macro>
#   VERSION_SCRIPT <file> PUBLIC_HEADERS <file>...
#   EXPORT_NAME <name> PKGCONFIG <module> DESCRIPTION <text>
#   [PUBLIC_INCLUDES <dir>...]   beside include/ of the library's folder, for every user
#   [PRIVATE_INCLUDES <dir>...]  beside src/, while the objects compile
#   [STATIC_INCLUDES <dir>...]   for the static library's users only
#   [COMPILE_OPTIONS <flag>...]  before the warning flags
#   [LINK <library>...]          private to the shared library, public for the static one
#   [WINDOWS_DEF <file>]         the exports of the Windows DLL
#   [ORIGIN_RPATH])              the shared library finds its peers beside itself
include_guard(GLOBAL)
include(SpektrelInstall)

function(spektrel_add_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "ORIGIN_RPATH"
    "BUILDING;STATIC;VERSION_SCRIPT;EXPORT_NAME;PKGCONFIG;DESCRIPTION;WINDOWS_DEF"
    "SOURCES;PUBLIC_HEADERS;PUBLIC_INCLUDES;PRIVATE_INCLUDES;STATIC_INCLUDES;COMPILE_OPTIONS;LINK")
  foreach(required SOURCES BUILDING STATIC VERSION_SCRIPT PUBLIC_HEADERS EXPORT_NAME PKGCONFIG DESCRIPTION)
    if(NOT arg_${required})
      message(FATAL_ERROR "spektrel_add_library(${name}) needs ${required}")
    endif()
  endforeach()
  set(folder ${CMAKE_CURRENT_SOURCE_DIR})

  add_library(${name}_objects OBJECT ${arg_SOURCES})
  target_include_directories(${name}_objects
    PUBLIC ${folder}/include ${arg_PUBLIC_INCLUDES}
    PRIVATE ${folder}/src ${arg_PRIVATE_INCLUDES})
  target_compile_definitions(${name}_objects PRIVATE ${arg_BUILDING})
  target_compile_options(${name}_objects PRIVATE ${arg_COMPILE_OPTIONS} ${SPEKTREL_WARNING_FLAGS})
  target_link_libraries(${name}_objects PRIVATE ${arg_LINK})
  set_target_properties(${name}_objects PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

  # Beside libspektrel at the top of the build tree, where the Python
  # binding and the tool look for it.
  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects>)
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${folder}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(${name} PRIVATE ${arg_LINK})
  set_target_properties(${name} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
    PUBLIC_HEADER "${arg_PUBLIC_HEADERS}")
  if(arg_ORIGIN_RPATH)
    set_target_properties(${name} PROPERTIES BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN")
  endif()
  if(WIN32)
    # Hosts load "<name>.dll" by that name; the import library is lib<name>.dll.a.
    set_target_properties(${name} PROPERTIES PREFIX "")
    if(arg_WINDOWS_DEF)
      target_sources(${name} PRIVATE ${arg_WINDOWS_DEF})
    endif()
    target_link_options(${name} PRIVATE -static-libgcc -static-libstdc++ -static)
  else()
    target_link_options(${name} PRIVATE
      -Wl,--version-script=${arg_VERSION_SCRIPT}
      -Wl,--no-undefined -Wl,--as-needed)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${arg_VERSION_SCRIPT})
  endif()
  spektrel_install_library(${name} EXPORT_NAME ${arg_EXPORT_NAME} PKGCONFIG ${arg_PKGCONFIG}
    DESCRIPTION "${arg_DESCRIPTION}")

  add_library(${name}_static STATIC $<TARGET_OBJECTS:${name}_objects>)
  target_include_directories(${name}_static PUBLIC
    ${folder}/include ${arg_PUBLIC_INCLUDES} ${arg_STATIC_INCLUDES})
  target_compile_definitions(${name}_static INTERFACE ${arg_STATIC})
  target_link_libraries(${name}_static PUBLIC ${arg_LINK})
endfunction()
