cmake_minimum_required(VERSION 3.16)
# Fails when a file under src/ includes a header of a library above its own.
# The libraries from the lowest up; each may include its own headers and
# those of the libraries before it. The platform core (types, text, sys) is
# one library.
#   cmake -DSRC=<repository>/src -P CheckLayers.cmake
set(layers
  platform/types platform/text platform/sys
  platform/gfx platform/ui platform/host platform/net platform/richtext platform/mediaplayer platform/hostgtk
  media/imagelib common model media objects actions runtime sender shell programs)
set(core platform/types platform/text platform/sys)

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

file(GLOB_RECURSE files RELATIVE "${SRC}" "${SRC}/*.h" "${SRC}/*.cpp")
set(faults 0)
foreach(f IN LISTS files)
  layer_of("${f}" own)
  if(own LESS 0)
    message(SEND_ERROR "${f}: in no listed library")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  file(STRINGS "${SRC}/${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" header "${line}")
    layer_of("${header}" theirs)
    if(theirs GREATER own)
      message(SEND_ERROR "${f} includes ${header}, a library above its own")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} includes go up a layer")
endif()
