cmake_minimum_required(VERSION 3.20)
# Fails when a file under src/ includes a header of a library above its own.
# The libraries from the lowest up; each may include its own headers and
# those of the libraries before it. The platform core (types, text, sys) is
# one library.
#   cmake -DSRC=<repository>/src -P CheckLayers.cmake
#
# Every #include is judged by the file it names, whatever its spelling:
# "x.h" is looked for beside the including file, then below src/; <x.h> below
# src/. A name found in neither place is judged by its own path when that
# starts with a library's folder (a generated header such as
# "common/StringIds.h"); other names (system headers) are not judged.
set(layers
  platform/types platform/text platform/sys
  platform/gfx platform/ui platform/host platform/net platform/richtext platform/mediaplayer platform/hostgtk
  media/imagelib common model media objects actions runtime sender shell programs)
set(core platform/types platform/text platform/sys)

if(NOT IS_DIRECTORY "${SRC}")
  message(FATAL_ERROR "CheckLayers: SRC (${SRC}) is not a folder")
endif()
get_filename_component(SRC "${SRC}" ABSOLUTE)

# The layer of a path below src/: the longest listed folder it lies in.
function(layer_of path out)
  set(found -1)
  set(best "")
  set(i 0)
  foreach(l IN LISTS layers)
    string(LENGTH "${l}" n)
    string(LENGTH "${best}" m)
    if(path MATCHES "^${l}/" AND n GREATER m)
      set(best "${l}")
      set(found ${i})
    endif()
    math(EXPR i "${i} + 1")
  endforeach()
  if(best IN_LIST core)
    set(found 0)
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The path below src/ of `name` taken from `base` (a folder below src/), or
# "../..." when it leads out of src/; empty when no such file exists.
function(find_below base name out)
  get_filename_component(full "${name}" ABSOLUTE BASE_DIR "${SRC}/${base}")
  set(${out} "" PARENT_SCOPE)
  if(EXISTS "${full}" AND NOT IS_DIRECTORY "${full}")
    file(RELATIVE_PATH rel "${SRC}" "${full}")
    set(${out} "${rel}" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE files RELATIVE "${SRC}" "${SRC}/*.h" "${SRC}/*.cpp" "${SRC}/*.inc")
# Each fault is printed unwrapped, on a line of its own.
set(faults 0)
foreach(f IN LISTS files)
  layer_of("${f}" own)
  if(own LESS 0)
    message("${f}: in no listed library")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  get_filename_component(dir "${f}" DIRECTORY)
  file(STRINGS "${SRC}/${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(header "${CMAKE_MATCH_1}")
      find_below("${dir}" "${header}" target)
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
      set(header "${CMAKE_MATCH_1}")
      set(target "")
    else()
      continue()
    endif()
    if(target STREQUAL "")
      find_below("" "${header}" target)
    endif()
    if(target MATCHES "^\\.\\./")
      message("${f} includes ${header}, a file outside src/")
      math(EXPR faults "${faults} + 1")
      continue()
    endif()
    if(target STREQUAL "")
      set(target "${header}")
    endif()
    layer_of("${target}" theirs)
    if(theirs GREATER own)
      message("${f} includes ${header} (${target}), a library above its own")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} includes go up a layer")
endif()
