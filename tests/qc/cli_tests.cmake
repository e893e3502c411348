# Tests of `spektrel qc`: its HTML report from reports handed to it
# (report_test.cpp, with the tool's report sources), the command (qc_cli_test.py)
# and the report in headless
# Chromium (qc_browser_test.py, skipped with status 77 where Chromium or
# pdftoppm is missing; tools/install-deps.sh installs both). Included from
# cli/CMakeLists.txt once the tool is defined.

# The report itself, from reports handed to it (a history for the trend chart among them).
if(SPEKTREL_BUILD_UNIT_TESTS)
  if(NOT TARGET GTest::gtest_main)
    find_package(GTest REQUIRED)
  endif()
  include(GoogleTest)
  add_executable(test_qc_report ${CMAKE_CURRENT_LIST_DIR}/report_test.cpp
    ${PROJECT_SOURCE_DIR}/cli/commands/qc_report.cpp ${PROJECT_SOURCE_DIR}/cli/commands/srgb.cpp
    ${PROJECT_SOURCE_DIR}/cli/common/text.cpp)
  target_include_directories(test_qc_report PRIVATE ${PROJECT_SOURCE_DIR}/cli)
  target_compile_options(test_qc_report PRIVATE ${SPEKTREL_WARNING_FLAGS})
  target_link_libraries(test_qc_report PRIVATE spektrel spektrel_qc_static spektrel_readers_static GTest::gtest_main)
  gtest_discover_tests(test_qc_report DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
endif()

find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_Interpreter_FOUND)
  message(WARNING "spektrel qc tests skipped: no Python 3 interpreter found")
  return()
endif()

foreach(group AgreementTests ExitStatusTests OutputTests CielabTests)
  add_test(NAME qc_cli_${group}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/qc_cli_test.py --tool $<TARGET_FILE:spektrel_cli> ${group})
  set_tests_properties(qc_cli_${group} PROPERTIES TIMEOUT 300)
endforeach()

add_test(NAME qc_report_in_browser
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/qc_browser_test.py --tool $<TARGET_FILE:spektrel_cli>)
set_tests_properties(qc_report_in_browser PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
