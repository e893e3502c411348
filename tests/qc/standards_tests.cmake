# Tests of the standards library on real SQLite files: its C interface over
# the static library, and the files it leaves, read with SQLite itself.
file(GLOB spektrel_qc_standards_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/standards_*_test.cpp)
add_executable(test_qc_standards ${spektrel_qc_standards_tests})
target_compile_options(test_qc_standards PRIVATE ${SPEKTREL_WARNING_FLAGS})
target_link_libraries(test_qc_standards PRIVATE spektrel_qc_static spektrel_readers_static SQLite::SQLite3
                      GTest::gtest_main)
gtest_discover_tests(test_qc_standards DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
