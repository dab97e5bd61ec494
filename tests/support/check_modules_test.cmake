# cmake -DCHECK=<check_modules.cmake> -DWORK=<scratch folder> -P check_modules_test.cmake
# Plants includes of an undeclared module in a small source tree, written with quotes, angle
# brackets and indents, and expects the module check to name each one and to pass the tree
# once they are gone.
cmake_minimum_required(VERSION 3.25)
set(src "${WORK}/src")
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${src}/b/b.hpp" "#pragma once\n")
file(WRITE "${src}/b/b.cpp" "#include <b/b.hpp>\n")
file(WRITE "${src}/a/quoted.cpp" "#include \"b/b.hpp\"\n")
file(WRITE "${src}/a/angle.cpp" "#include <vector>\n#include <b/b.hpp>\n")
file(WRITE "${src}/a/indented.cpp" "#if 1\n  #  include \"b/b.hpp\"\n#endif\n")
file(WRITE "${src}/c/c.cpp" "#include <b/b.hpp>\n")  # declared: no error
file(WRITE "${WORK}/deps.txt"
  "vorl_a|a|a/quoted.cpp,a/angle.cpp,a/indented.cpp|-|-\n"
  "vorl_b|b|b/b.cpp|b/b.hpp|-\n"
  "vorl_c|c|c/c.cpp|-|vorl_b\n")

function(run_check out_code out_text)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSRC=${src} -DDEPS=${WORK}/deps.txt -P "${CHECK}"
                  RESULT_VARIABLE code OUTPUT_VARIABLE text ERROR_VARIABLE text)
  set(${out_code} "${code}" PARENT_SCOPE)
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

run_check(code text)
if(code EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with undeclared includes:\n${text}")
endif()
foreach(f quoted angle indented)
  if(NOT text MATCHES "a/${f}.cpp: includes b/b.hpp of vorl_b, which vorl_a does not declare")
    message(FATAL_ERROR "the check missed the include in a/${f}.cpp:\n${text}")
  endif()
endforeach()
if(text MATCHES "c/c.cpp")
  message(FATAL_ERROR "the check reported a declared include:\n${text}")
endif()

file(REMOVE "${src}/a/quoted.cpp" "${src}/a/angle.cpp" "${src}/a/indented.cpp")
file(WRITE "${src}/a/quoted.cpp" "#include <vector>\n")
run_check(code text)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the check failed a clean tree:\n${text}")
endif()
