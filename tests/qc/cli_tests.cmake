# Tests of `spektrel qc` (qc_cli_test.py) and of its HTML report in headless
# Chromium (qc_browser_test.py, skipped with status 77 where Chromium or
# pdftoppm is missing; tools/install-deps.sh installs both). Included from
# cli/CMakeLists.txt once the tool is defined.

find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_Interpreter_FOUND)
  message(WARNING "spektrel qc tests skipped: no Python 3 interpreter found")
  return()
endif()

foreach(group AgreementTests ExitStatusTests OutputTests)
  add_test(NAME qc_cli_${group}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/qc_cli_test.py --tool $<TARGET_FILE:spektrel_cli> ${group})
  set_tests_properties(qc_cli_${group} PROPERTIES TIMEOUT 300)
endforeach()

add_test(NAME qc_report_in_browser
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/qc_browser_test.py --tool $<TARGET_FILE:spektrel_cli>)
set_tests_properties(qc_report_in_browser PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
