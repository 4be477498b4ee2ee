# libFuzzer harnesses in fuzz/. Off by default; they need clang:
#   cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DVENDULE_FUZZ=ON
#   cmake --build build/fuzz --target fuzz_rtf_reader && build/fuzz/fuzz_rtf_reader tests/fixtures/rtf
option(VENDULE_FUZZ "Build the libFuzzer harnesses (clang only)" OFF)

# vendule_fuzz(<name> <source> <libraries...>): the libraries are instrumented
# for coverage, the harness is linked with libFuzzer's main.
function(vendule_fuzz name source)
  add_executable(${name} EXCLUDE_FROM_ALL ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  foreach(lib ${ARGN})
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
  endforeach()
endfunction()

if(VENDULE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VENDULE_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  vendule_fuzz(fuzz_rtf_reader ${CMAKE_SOURCE_DIR}/fuzz/RtfReaderFuzz.cpp platform_richtext)
endif()
