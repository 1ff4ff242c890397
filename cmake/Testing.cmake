# lumra_unit_test(<name> SOURCES ... LIBS ...)
# One GoogleTest binary, each test case registered with CTest under the 'unit'
# label. The cross build only builds the binaries (they run under wine).
function(lumra_unit_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} lumra_test_support GTest::gmock GTest::gtest_main lumra_warnings)
  if(NOT CMAKE_CROSSCOMPILING)
    gtest_discover_tests(${name}
      TEST_PREFIX "${name}."
      PROPERTIES LABELS unit
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
