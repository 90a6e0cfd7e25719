# Settings every target of our own code shares.
function(mosaro_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  target_compile_features(${target} PUBLIC cxx_std_20)
endfunction()

# A unit test executable registered with CTest; extra arguments are libraries to link.
function(mosaro_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  mosaro_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  # Test sources all pull in GoogleTest and most pull in nlohmann: parse those once per test program.
  target_precompile_headers(${name} PRIVATE <gmock/gmock.h> <gtest/gtest.h> <nlohmann/json.hpp>
    <functional> <memory> <optional> <string> <vector>)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set(labels unit)
  if(T_LABELS)
    set(labels ${T_LABELS})
  endif()
  if("unit" IN_LIST labels)
    set_property(GLOBAL APPEND PROPERTY MOSARO_UNIT_TESTS ${name})
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${labels}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# The host's C interface is found by name in the running process (dlsym with RTLD_DEFAULT), so the
# mosaro_* functions of an executable go into its dynamic symbol table, and only those.
function(mosaro_export_c_interface target)
  target_link_options(${target} PRIVATE "LINKER:--export-dynamic-symbol=mosaro_*")
endfunction()
