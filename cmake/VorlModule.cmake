# vorl_module(NAME [SOURCES ...] [HEADERS ...] [DEPS ...]): one library per module, vorl_NAME, with
# src/ as the include root (#include "engine/ecs.hpp"); without sources, a header-only module.
# A folder may hold more than one module (its data and its systems, say): a header belongs to the
# module that lists it in HEADERS, else to the module with the .cpp of the same name, else to the
# folder's first module. DEPS names every module the module includes (and the outside libraries
# it uses): the test ModuleDependencies fails on an include of an undeclared module, of another
# module's detail/ headers, and on a cycle between modules.
function(vorl_module name)
  cmake_parse_arguments(M "" "" "SOURCES;HEADERS;DEPS" ${ARGN})
  if(M_SOURCES)
    add_library(vorl_${name} STATIC ${M_SOURCES})
    target_include_directories(vorl_${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(vorl_${name} PUBLIC ${M_DEPS})
  else()
    add_library(vorl_${name} INTERFACE)
    target_include_directories(vorl_${name} INTERFACE "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(vorl_${name} INTERFACE ${M_DEPS})
  endif()
  set(files "")
  foreach(f IN LISTS M_SOURCES M_HEADERS)
    if(NOT IS_ABSOLUTE "${f}")
      set(f "${CMAKE_CURRENT_SOURCE_DIR}/${f}")
    endif()
    file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}/src" "${f}")
    list(APPEND files "${rel}")
  endforeach()
  set(headers "")
  foreach(f IN LISTS M_HEADERS)
    file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}/${f}")
    list(APPEND headers "${rel}")
  endforeach()
  file(RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}")
  set_property(GLOBAL APPEND PROPERTY VORL_MODULE_LIBS vorl_${name})
  set_property(GLOBAL PROPERTY VORL_FOLDER_OF_vorl_${name} "${folder}")
  set_property(GLOBAL PROPERTY VORL_FILES_OF_vorl_${name} "${files}")
  set_property(GLOBAL PROPERTY VORL_HEADERS_OF_vorl_${name} "${headers}")
  set_property(GLOBAL PROPERTY VORL_DEPS_OF_vorl_${name} "${M_DEPS}")
endfunction()

# Writes FILE with one line per module: "name|folder|files|headers|modules it declares", lists
# joined by ",", "-" for none, outside libraries left out.
function(vorl_write_module_deps file)
  get_property(libs GLOBAL PROPERTY VORL_MODULE_LIBS)
  set(text "")
  foreach(lib IN LISTS libs)
    get_property(folder GLOBAL PROPERTY VORL_FOLDER_OF_${lib})
    get_property(files GLOBAL PROPERTY VORL_FILES_OF_${lib})
    get_property(headers GLOBAL PROPERTY VORL_HEADERS_OF_${lib})
    get_property(lib_deps GLOBAL PROPERTY VORL_DEPS_OF_${lib})
    set(deps "")
    foreach(dep IN LISTS lib_deps)
      if(dep IN_LIST libs)
        list(APPEND deps "${dep}")
      endif()
    endforeach()
    list(JOIN files "," files)
    list(JOIN headers "," headers)
    list(JOIN deps "," deps)
    # "-" for an empty field, which a CMake list would drop.
    foreach(field files headers deps)
      if("${${field}}" STREQUAL "")
        set(${field} "-")
      endif()
    endforeach()
    string(APPEND text "${lib}|${folder}|${files}|${headers}|${deps}\n")
  endforeach()
  file(WRITE "${file}" "${text}")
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
    PROPERTIES ENVIRONMENT "VORL_BUILD=${CMAKE_BINARY_DIR}")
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
