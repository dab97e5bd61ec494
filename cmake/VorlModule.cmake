# vorl_module(NAME SOURCES ... [DEPS ...]): one static library per module, vorl_NAME,
# with src/ as the include root (#include "engine/ecs.hpp").
function(vorl_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  add_library(vorl_${name} STATIC ${M_SOURCES})
  target_include_directories(vorl_${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(vorl_${name} PUBLIC ${M_DEPS})
endfunction()

# vorl_test(NAME SOURCES ... [DEPS ...]): one GoogleTest program per module, tests/NAME.
function(vorl_test name)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
  string(REPLACE "/" "_" target "test_${name}")
  add_executable(${target} ${T_SOURCES} $<TARGET_OBJECTS:vorl_test_main>)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}/tests" "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${target} PRIVATE ${T_DEPS} vorl_engine GTest::gtest)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VORL_BUILD=${CMAKE_BINARY_DIR};VORL_SOURCE=${CMAKE_SOURCE_DIR}")
endfunction()

# vorl_bench(NAME SOURCES ... [DEPS ...]): a Google Benchmark program, bench/NAME.
function(vorl_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(bench_${name} ${B_SOURCES})
  set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
  target_link_libraries(bench_${name} PRIVATE ${B_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# vorl_embed(TARGET FUNCTION NAME FILES path=file ...): bakes files into TARGET and generates
# `void NAME()` (declared by the caller, global namespace) that registers each one with
# engine::embedded::add under its path, e.g. "embedded://vorl/ui/metal.glsl".
# Explicit registration, so no static initialiser is lost when linking static libraries.
function(vorl_embed target)
  cmake_parse_arguments(E "" "FUNCTION" "FILES" ${ARGN})
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${E_FUNCTION}.cpp")
  set(args "")
  set(deps "")
  foreach(pair IN LISTS E_FILES)
    string(FIND "${pair}" "=" eq)
    string(SUBSTRING "${pair}" 0 ${eq} path)
    math(EXPR rest "${eq} + 1")
    string(SUBSTRING "${pair}" ${rest} -1 file)
    if(NOT IS_ABSOLUTE "${file}")
      set(file "${CMAKE_CURRENT_SOURCE_DIR}/${file}")
    endif()
    list(APPEND args "${path}=${file}")
    list(APPEND deps "${file}")
  endforeach()
  string(REPLACE ";" "|" joined "${args}")
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} "-DOUT=${out}" "-DFUNCTION=${E_FUNCTION}" "-DFILES=${joined}"
            -P "${CMAKE_SOURCE_DIR}/cmake/embed.cmake"
    DEPENDS ${deps} "${CMAKE_SOURCE_DIR}/cmake/embed.cmake"
    COMMENT "Embedding ${E_FUNCTION}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()
