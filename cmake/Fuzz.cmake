# libFuzzer harnesses in fuzz/. Off by default; they need clang:
#   cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DVENDULE_FUZZ=ON
#   cmake --build build/fuzz --target fuzz_rtf_reader && build/fuzz/fuzz_rtf_reader tests/fixtures/rtf
# Every harness has a small seed corpus in fuzz/corpus/<harness name without "fuzz_">/, which
# the test build replays as ordinary tests (corpus_<name>; no clang needed). New inputs go to
# the first folder given, so keep that one in the build folder:
#   mkdir -p build/fuzz/gif_count
#   build/fuzz/fuzz_gif_count -max_total_time=180 build/fuzz/gif_count fuzz/corpus/gif_count
# The XML harnesses take -dict=fuzz/title_xml.dict (the element and attribute names read).
option(VENDULE_FUZZ "Build the libFuzzer harnesses (clang only)" OFF)

set(VENDULE_FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)

# vendule_fuzz(<name> <source> <libraries...>): the libraries are instrumented
# for coverage, the harness is linked with libFuzzer's main.
function(vendule_fuzz name source)
  add_executable(${name} EXCLUDE_FROM_ALL ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer ${VENDULE_FUZZ_FLAGS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer ${VENDULE_FUZZ_FLAGS})
  foreach(lib ${ARGN})
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
  endforeach()
endfunction()

# In a fuzz build every library of the project runs under the sanitizers and
# is instrumented for coverage, also those that a harness reaches only
# through others; the programs link the sanitizer runtimes for them.
function(vendule_fuzz_instrument_all)
  get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link ${VENDULE_FUZZ_FLAGS})
    elseif(type STREQUAL "EXECUTABLE")
      target_link_options(${target} PRIVATE ${VENDULE_FUZZ_FLAGS})
    endif()
  endforeach()
endfunction()

# Every harness: its name (fuzz_<name>, corpus fuzz/corpus/<name>), its source
# in fuzz/ and the libraries it reaches.
set(VENDULE_FUZZ_HARNESSES
  "rtf_reader RtfReaderFuzz.cpp platform_richtext"
  "rtf_layout RtfLayoutFuzz.cpp platform_richtext"
  "ter_links TerLinksFuzz.cpp platform_richtext"
  "xml_readers XmlReadersFuzz.cpp common"
  "swf_header SwfHeaderFuzz.cpp media"
  "title_xml TitleXmlFuzz.cpp model objects actions"
  "legacy_records LegacyRecordFuzz.cpp model objects actions"
  "legacy_title LegacyTitleFuzz.cpp model objects actions"
  "content_objects ContentObjectFuzz.cpp model objects actions"
  "form_objects FormObjectFuzz.cpp model objects actions"
  "cipher CipherFuzz.cpp common"
  "gif_count GifCountFuzz.cpp media_imagelib"
  "tiff_decode TiffDecodeFuzz.cpp media_imagelib"
  "bmp_decode BmpDecodeFuzz.cpp media"
  "gif_decode GifDecodeFuzz.cpp media_imagelib"
  "gif_split GifSplitFuzz.cpp media_imagelib"
  "title_container TitleContainerFuzz.cpp shell"
  "profile ProfileFuzz.cpp platform_sys"
  "http_answer HttpAnswerFuzz.cpp platform_net"
  "png_decode PngDecodeFuzz.cpp media_imagelib"
  "jpeg_decode JpegDecodeFuzz.cpp media_imagelib"
  "argb_decode ArgbDecodeFuzz.cpp platform_gfx"
  "length_prefixed_string LengthPrefixedStringFuzz.cpp common"
  "ustring UStringFuzz.cpp common"
  "picture_load PictureLoadFuzz.cpp media"
  "submit_file SubmitFileFuzz.cpp actions"
  "result_file ResultFileFuzz.cpp actions"
  "language_pack LanguagePackFuzz.cpp common"
  "packaged_title PackagedTitleFuzz.cpp shell"
  "cipher_conf CipherConfFuzz.cpp common"
  "user_dirs UserDirsFuzz.cpp platform_sys"
  "mail_link MailLinkFuzz.cpp platform_sys"
  "saved_state SavedStateFuzz.cpp shell"
  "disconnected_info DisconnectedInfoFuzz.cpp shell"
  "document_contents DocumentContentsFuzz.cpp runtime"
  "gif_animator GifAnimatorFuzz.cpp media platform_host"
  "media_skin MediaSkinFuzz.cpp objects"
  "bookmarks BookmarksFuzz.cpp shell platform_host"
  "title_walk TitleWalkFuzz.cpp shell platform_host"
)

if(VENDULE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VENDULE_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  foreach(entry ${VENDULE_FUZZ_HARNESSES})
    separate_arguments(parts UNIX_COMMAND "${entry}")
    list(POP_FRONT parts name source)
    vendule_fuzz(fuzz_${name} ${CMAKE_SOURCE_DIR}/fuzz/${source} ${parts})
  endforeach()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vendule_fuzz_instrument_all)
endif()

# vendule_fuzz_replay(): one program, fuzz_replay, holds every harness that has
# a corpus (each entry point renamed after its harness) and feeds it each file
# of a corpus folder, so that the corpora run as ordinary tests. Harnesses that
# take clang's header-only FuzzedDataProvider are left out without it.
function(vendule_fuzz_replay)
  file(GLOB provider_dirs /usr/lib/llvm-*/lib/clang/*/include)
  find_file(VENDULE_FUZZED_DATA_PROVIDER fuzzer/FuzzedDataProvider.h HINTS ${provider_dirs})
  # Only that header: the rest of clang's folder is its own builtin headers.
  set(provider_dir ${CMAKE_BINARY_DIR}/generated/fuzz-include)
  if(VENDULE_FUZZED_DATA_PROVIDER)
    configure_file(${VENDULE_FUZZED_DATA_PROVIDER} ${provider_dir}/fuzzer/FuzzedDataProvider.h COPYONLY)
  endif()
  set(declarations "")
  set(rows "")
  set(replayed "")
  foreach(entry ${VENDULE_FUZZ_HARNESSES})
    separate_arguments(parts UNIX_COMMAND "${entry}")
    list(POP_FRONT parts name source)
    if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
      continue()
    endif()
    file(READ ${CMAKE_SOURCE_DIR}/fuzz/${source} text)
    string(FIND "${text}" "fuzzer/FuzzedDataProvider.h" needsProvider)
    if(needsProvider GREATER -1 AND NOT VENDULE_FUZZED_DATA_PROVIDER)
      message(STATUS "Fuzz corpus ${name} not replayed: no fuzzer/FuzzedDataProvider.h (clang)")
      continue()
    endif()
    add_library(fuzz_replay_${name} OBJECT ${CMAKE_SOURCE_DIR}/fuzz/${source})
    target_compile_definitions(fuzz_replay_${name} PRIVATE LLVMFuzzerTestOneInput=VenduleFuzz_${name})
    target_include_directories(fuzz_replay_${name} PRIVATE ${CMAKE_SOURCE_DIR})
    if(needsProvider GREATER -1)
      target_include_directories(fuzz_replay_${name} SYSTEM PRIVATE ${provider_dir})
    endif()
    target_link_libraries(fuzz_replay_${name} PUBLIC ${parts})
    list(APPEND replayed ${name})
    string(APPEND declarations "extern \"C\" int VenduleFuzz_${name}(const uint8_t* data, size_t size);\n")
    string(APPEND rows "      {\"${name}\", VenduleFuzz_${name}},\n")
  endforeach()
  set(table ${CMAKE_BINARY_DIR}/generated/FuzzHarnesses.cpp)
  file(CONFIGURE OUTPUT ${table} CONTENT
       "// Generated by cmake/Fuzz.cmake: the harnesses that fuzz_replay holds.\n#include \"fuzz/ReplayHarnesses.h\"\n\n${declarations}\nconst std::vector<fuzz::Harness>& fuzz::Harnesses() {\n  static const std::vector<Harness> all = {\n${rows}  };\n  return all;\n}\n")
  add_executable(fuzz_replay ${CMAKE_SOURCE_DIR}/fuzz/ReplayMain.cpp ${table})
  target_include_directories(fuzz_replay PRIVATE ${CMAKE_SOURCE_DIR})
  foreach(name ${replayed})
    target_link_libraries(fuzz_replay PRIVATE fuzz_replay_${name})
    add_test(NAME corpus_${name} COMMAND fuzz_replay ${name} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
    set_tests_properties(corpus_${name} PROPERTIES LABELS corpus ENVIRONMENT "VENDULE_TEST=1;VENDULE_AUDIO_OUTPUT=null")
  endforeach()
endfunction()
