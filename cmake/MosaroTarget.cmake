option(MOSARO_UNITY "Compile the files of our libraries and programs in batches, as the tests' are" OFF)

# Settings every target of our own code shares.
function(mosaro_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  target_compile_features(${target} PUBLIC cxx_std_20)
  # Much of a file's time goes to parsing the headers it shares with its neighbours (most of it in an
  # unoptimised build); a batch parses them once. A file whose local names clash with a neighbour's
  # sets SKIP_UNITY_BUILD_INCLUSION.
  if(MOSARO_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

option(MOSARO_TEST_UNITY "Compile the files of each test program in batches" ON)
# scripts/test runs the unit tests in its sanitizer build only; its optimised build leaves them out.
option(MOSARO_UNIT_TESTS_IN_ALL "Build the unit test programs with the default target" ON)
set(MOSARO_TEST_UNITY_BATCH 8 CACHE STRING "Test files per batch")

# A unit test executable registered with CTest; extra arguments are libraries to link. With GROUPS
# ("test_name=gtest filter" each) it is registered as one test per group instead of a single one, so
# that the groups run side by side.
function(mosaro_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;GROUPS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  mosaro_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  # Qt's targets add -fPIC to some programs; a precompiled header is only valid under the same flag,
  # so every test program compiles with it and they can all share one (mosaro_share_test_pch).
  target_compile_options(${name} PRIVATE -fPIC)
  set_property(GLOBAL APPEND PROPERTY MOSARO_TEST_PROGRAMS ${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Test files repeat the same headers and template instances (gtest, gmock, json, Qt): compiled in
  # batches they are parsed and instantiated once per batch. A file that must stay apart sets
  # SKIP_UNITY_BUILD_INCLUSION.
  set_target_properties(${name} PROPERTIES
    UNITY_BUILD ${MOSARO_TEST_UNITY} UNITY_BUILD_BATCH_SIZE ${MOSARO_TEST_UNITY_BATCH})
  set(tests)
  if(T_GROUPS)
    foreach(group IN LISTS T_GROUPS)
      string(FIND "${group}" "=" at)
      string(SUBSTRING "${group}" 0 ${at} test)
      math(EXPR at "${at} + 1")
      string(SUBSTRING "${group}" ${at} -1 filter)
      add_test(NAME ${test} COMMAND ${name} --gtest_filter=${filter})
      list(APPEND tests ${test})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name})
    set(tests ${name})
  endif()
  set(labels unit)
  if(T_LABELS)
    set(labels ${T_LABELS})
  endif()
  if("unit" IN_LIST labels)
    set_property(GLOBAL APPEND PROPERTY MOSARO_UNIT_TESTS ${name})
    if(NOT MOSARO_UNIT_TESTS_IN_ALL)
      set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
  endif()
  if("road" IN_LIST labels)
    set_property(GLOBAL APPEND PROPERTY MOSARO_ROAD_TESTS ${name})
  endif()
  set_tests_properties(${tests} PROPERTIES LABELS "${labels}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# The host's C interface is found by name in the running process (dlsym with RTLD_DEFAULT), so the
# mosaro_* functions of an executable go into its dynamic symbol table, and only those.
function(mosaro_export_c_interface target)
  target_link_options(${target} PRIVATE "LINKER:--export-dynamic-symbol=mosaro_*")
endfunction()

# Headers every test source pulls in: parsed once for all test programs.
set(MOSARO_TEST_PCH <gmock/gmock.h> <gtest/gtest.h> <nlohmann/json.hpp>
  <functional> <memory> <optional> <string> <vector>)

# Called once all test programs exist. A program that chose its own precompiled headers gets the common
# ones added to its list; every other one reuses the header of mosaro_test_pch instead of building a copy
# of its own (each copy is some 150 MB and a dozen seconds of compiling).
function(mosaro_share_test_pch)
  get_property(programs GLOBAL PROPERTY MOSARO_TEST_PROGRAMS)
  foreach(program IN LISTS programs)
    get_target_property(own ${program} PRECOMPILE_HEADERS)
    if(own)
      target_precompile_headers(${program} PRIVATE ${MOSARO_TEST_PCH})
    else()
      set_target_properties(${program} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM mosaro_test_pch)
    endif()
  endforeach()
endfunction()
