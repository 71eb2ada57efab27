# The browser build compiles no tests, but configuring the project names
# GoogleTest's targets; these stand in for them.
if(NOT TARGET GTest::gtest)
  add_library(GTest::gtest INTERFACE IMPORTED)
  add_library(GTest::gtest_main INTERFACE IMPORTED)
endif()
set(GTest_FOUND TRUE)
