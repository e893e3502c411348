# Fails unless every code block that a document takes from a file is that
# file, byte for byte. A block is marked in the Markdown as
#
#   <!-- begin examples/host_walkthrough.c -->
#   ```c
#   ...the file...
#   ```
#   <!-- end examples/host_walkthrough.c -->
#
# with the path relative to the repository root.
# Usage: cmake -DDOCUMENT=docs/integration.md -DSOURCE_DIR=<repo> -P check_doc_snippet.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT DOCUMENT OR NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DDOCUMENT=<markdown> -DSOURCE_DIR=<repo> -P check_doc_snippet.cmake")
endif()
if(NOT IS_ABSOLUTE "${DOCUMENT}")
  set(DOCUMENT "${SOURCE_DIR}/${DOCUMENT}")
endif()
file(READ "${DOCUMENT}" text)

set(checked 0)
while(TRUE)
  string(REGEX MATCH "<!-- begin ([^ ]+) -->\n```[a-z]*\n" opening "${text}")
  if(NOT opening)
    break()
  endif()
  set(path "${CMAKE_MATCH_1}")
  string(FIND "${text}" "${opening}" start)
  string(LENGTH "${opening}" opening_length)
  math(EXPR start "${start} + ${opening_length}")
  string(SUBSTRING "${text}" ${start} -1 text)

  set(closing "```\n<!-- end ${path} -->")
  string(FIND "${text}" "${closing}" length)
  if(length EQUAL -1)
    message(FATAL_ERROR "${DOCUMENT}: the block of ${path} has no closing '${closing}'")
  endif()
  string(SUBSTRING "${text}" 0 ${length} block)
  string(SUBSTRING "${text}" ${length} -1 text)

  # Hashes compare the bytes without CMake reading either text as a list.
  string(SHA256 block_hash "${block}")
  file(SHA256 "${SOURCE_DIR}/${path}" file_hash)
  if(NOT block_hash STREQUAL file_hash)
    get_filename_component(name "${path}" NAME)
    set(extracted "${CMAKE_CURRENT_BINARY_DIR}/${name}.from-document")
    file(WRITE "${extracted}" "${block}")
    message(FATAL_ERROR "${DOCUMENT}: the block of ${path} differs from the file.\n"
      "  see: diff ${SOURCE_DIR}/${path} ${extracted}\n"
      "  paste the file between the markers again.")
  endif()
  math(EXPR checked "${checked} + 1")
endwhile()

if(checked EQUAL 0)
  message(FATAL_ERROR "${DOCUMENT}: no '<!-- begin <file> -->' block found")
endif()
message(STATUS "${DOCUMENT}: ${checked} block(s) identical to their files")
