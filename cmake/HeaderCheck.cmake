# The target mosaro_header_check compiles every header of our own code alone, one generated source each,
# so that each header includes what it uses: the precompiled headers of the normal build would hide a
# missing include. It is not part of `all`; scripts/test builds it.
function(mosaro_header_check)
  file(GLOB_RECURSE headers RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/common/*.h ${CMAKE_SOURCE_DIR}/platform/*.h ${CMAKE_SOURCE_DIR}/src/*.h
    ${CMAKE_SOURCE_DIR}/Runner/*.h ${CMAKE_SOURCE_DIR}/watchdog/*.h)
  set(sources)
  foreach(header IN LISTS headers)
    set(source ${CMAKE_BINARY_DIR}/header_check/${header}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n" @ONLY)
    list(APPEND sources ${source})
  endforeach()
  add_library(mosaro_header_check OBJECT EXCLUDE_FROM_ALL ${sources})
  mosaro_target_defaults(mosaro_header_check)
  set_target_properties(mosaro_header_check PROPERTIES UNITY_BUILD OFF)
  target_include_directories(mosaro_header_check PRIVATE
    ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/Runner)
  target_compile_definitions(mosaro_header_check PRIVATE QT_NO_KEYWORDS)
  # Parsing is the check: nothing is generated.
  target_compile_options(mosaro_header_check PRIVATE -fsyntax-only)
  target_link_libraries(mosaro_header_check PRIVATE Qt6::Widgets Qt6::DBus nlohmann_json::nlohmann_json)
endfunction()
