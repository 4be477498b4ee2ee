cmake_minimum_required(VERSION 3.20)
# Checks CheckLayers.cmake itself on two small trees written here: one whose
# model files include a higher library in each spelling (quoted, angle,
# relative), which it must reject naming each, and a clean one it must pass.
#   cmake -DWORK=<scratch folder> -P CheckLayersTest.cmake
if(NOT WORK)
  message(FATAL_ERROR "CheckLayersTest: WORK (a scratch folder) is not set")
endif()
set(check "${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake")
file(REMOVE_RECURSE "${WORK}")

# The headers both trees share.
function(write_common root)
  file(WRITE "${root}/platform/sys/Low.h" "#pragma once\n")
  file(WRITE "${root}/model/Thing.h" "#pragma once\n#include \"platform/sys/Low.h\"\n")
  file(WRITE "${root}/runtime/WndPage.h" "#pragma once\n#include \"model/Thing.h\"\n")
  file(WRITE "${root}/shell/App.h" "#pragma once\n#include <runtime/WndPage.h>\n")
  # A header of the same name as a higher one, beside the includer: the
  # quoted name is taken from beside it first.
  file(WRITE "${root}/model/App.h" "#pragma once\n")
endfunction()

function(run_check root result output)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSRC=${root} -P "${check}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  set(${result} "${rc}" PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

set(failures "")

# Clean: includes of its own library and below, in every spelling; system
# headers; a sibling by bare name; a generated header of a lower library.
set(clean "${WORK}/clean")
write_common("${clean}")
file(WRITE "${clean}/model/Fine.cpp"
  "#include \"model/Thing.h\"\n#include \"Thing.h\"\n#include \"App.h\"\n#include <model/Thing.h>\n"
  "#include \"../platform/sys/Low.h\"\n#include <platform/sys/Low.h>\n#include <vector>\n"
  "#include \"common/StringIds.h\"\n  #  include   \"platform/sys/Low.h\"\n")
run_check("${clean}" rc out)
if(NOT rc EQUAL 0)
  list(APPEND failures "the clean tree was rejected:\n${out}")
endif()

# Upward: one file for each spelling, and a generated header of a higher
# library, which exists in no source folder.
set(up "${WORK}/up")
write_common("${up}")
file(WRITE "${up}/model/Quoted.cpp" "#include \"runtime/WndPage.h\"\n")
file(WRITE "${up}/model/Angle.cpp" "#include <runtime/WndPage.h>\n")
file(WRITE "${up}/model/Relative.cpp" "#include \"../shell/App.h\"\n")
file(WRITE "${up}/model/Generated.cpp" "#include \"shell/Generated.h\"\n")
file(WRITE "${WORK}/elsewhere/Any.h" "#pragma once\n")
file(WRITE "${up}/model/Outside.cpp" "#include \"../../elsewhere/Any.h\"\n")
run_check("${up}" rc out)
if(rc EQUAL 0)
  list(APPEND failures "the tree with upward includes passed")
endif()
foreach(expected
    "model/Quoted.cpp includes runtime/WndPage.h"
    "model/Angle.cpp includes runtime/WndPage.h"
    "model/Relative.cpp includes ../shell/App.h"
    "model/Generated.cpp includes shell/Generated.h"
    "model/Outside.cpp includes ../../elsewhere/Any.h")
  string(FIND "${out}" "${expected}" at)
  if(at LESS 0)
    list(APPEND failures "not reported: ${expected}")
  endif()
endforeach()
foreach(innocent "Fine.cpp" "model/Thing.h" "shell/App.h includes" "runtime/WndPage.h includes")
  string(FIND "${out}" "${innocent}" at)
  if(at GREATER_EQUAL 0)
    list(APPEND failures "reported although it goes down: ${innocent}")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}\n--- output of the upward tree:\n${out}")
endif()
