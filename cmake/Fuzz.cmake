# libFuzzer harnesses in fuzz/. Off by default; they need clang:
#   cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DVENDULE_FUZZ=ON
#   cmake --build build/fuzz --target fuzz_rtf_reader && build/fuzz/fuzz_rtf_reader tests/fixtures/rtf
# Every harness has a small seed corpus in fuzz/corpus/<harness name without "fuzz_">/; new
# inputs go to the first folder given, so keep that one in the build folder:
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

if(VENDULE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VENDULE_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  vendule_fuzz(fuzz_rtf_reader ${CMAKE_SOURCE_DIR}/fuzz/RtfReaderFuzz.cpp platform_richtext)
  vendule_fuzz(fuzz_rtf_layout ${CMAKE_SOURCE_DIR}/fuzz/RtfLayoutFuzz.cpp platform_richtext)
  vendule_fuzz(fuzz_ter_links ${CMAKE_SOURCE_DIR}/fuzz/TerLinksFuzz.cpp platform_richtext)
  vendule_fuzz(fuzz_xml_readers ${CMAKE_SOURCE_DIR}/fuzz/XmlReadersFuzz.cpp common)
  vendule_fuzz(fuzz_swf_header ${CMAKE_SOURCE_DIR}/fuzz/SwfHeaderFuzz.cpp media)
  vendule_fuzz(fuzz_title_xml ${CMAKE_SOURCE_DIR}/fuzz/TitleXmlFuzz.cpp model objects actions)
  vendule_fuzz(fuzz_legacy_records ${CMAKE_SOURCE_DIR}/fuzz/LegacyRecordFuzz.cpp model objects actions)
  vendule_fuzz(fuzz_legacy_title ${CMAKE_SOURCE_DIR}/fuzz/LegacyTitleFuzz.cpp model objects actions)
  vendule_fuzz(fuzz_content_objects ${CMAKE_SOURCE_DIR}/fuzz/ContentObjectFuzz.cpp model objects actions)
  vendule_fuzz(fuzz_form_objects ${CMAKE_SOURCE_DIR}/fuzz/FormObjectFuzz.cpp model objects actions)
  vendule_fuzz(fuzz_cipher ${CMAKE_SOURCE_DIR}/fuzz/CipherFuzz.cpp common)
  vendule_fuzz(fuzz_gif_count ${CMAKE_SOURCE_DIR}/fuzz/GifCountFuzz.cpp media_imagelib)
  vendule_fuzz(fuzz_tiff_decode ${CMAKE_SOURCE_DIR}/fuzz/TiffDecodeFuzz.cpp media_imagelib)
  vendule_fuzz(fuzz_bmp_decode ${CMAKE_SOURCE_DIR}/fuzz/BmpDecodeFuzz.cpp media)
  vendule_fuzz(fuzz_gif_decode ${CMAKE_SOURCE_DIR}/fuzz/GifDecodeFuzz.cpp media_imagelib)
  vendule_fuzz(fuzz_gif_split ${CMAKE_SOURCE_DIR}/fuzz/GifSplitFuzz.cpp media_imagelib)
  vendule_fuzz(fuzz_title_container ${CMAKE_SOURCE_DIR}/fuzz/TitleContainerFuzz.cpp shell)
  vendule_fuzz(fuzz_profile ${CMAKE_SOURCE_DIR}/fuzz/ProfileFuzz.cpp platform_sys)
  vendule_fuzz(fuzz_http_answer ${CMAKE_SOURCE_DIR}/fuzz/HttpAnswerFuzz.cpp platform_net)
  vendule_fuzz(fuzz_png_decode ${CMAKE_SOURCE_DIR}/fuzz/PngDecodeFuzz.cpp media_imagelib)
  vendule_fuzz(fuzz_jpeg_decode ${CMAKE_SOURCE_DIR}/fuzz/JpegDecodeFuzz.cpp media_imagelib)
  vendule_fuzz(fuzz_argb_decode ${CMAKE_SOURCE_DIR}/fuzz/ArgbDecodeFuzz.cpp platform_gfx)
  vendule_fuzz(fuzz_length_prefixed_string ${CMAKE_SOURCE_DIR}/fuzz/LengthPrefixedStringFuzz.cpp common)
  vendule_fuzz(fuzz_ustring ${CMAKE_SOURCE_DIR}/fuzz/UStringFuzz.cpp common)
  vendule_fuzz(fuzz_picture_load ${CMAKE_SOURCE_DIR}/fuzz/PictureLoadFuzz.cpp media)
  vendule_fuzz(fuzz_submit_file ${CMAKE_SOURCE_DIR}/fuzz/SubmitFileFuzz.cpp actions)
  vendule_fuzz(fuzz_result_file ${CMAKE_SOURCE_DIR}/fuzz/ResultFileFuzz.cpp actions)
  vendule_fuzz(fuzz_language_pack ${CMAKE_SOURCE_DIR}/fuzz/LanguagePackFuzz.cpp common)
  vendule_fuzz(fuzz_packaged_title ${CMAKE_SOURCE_DIR}/fuzz/PackagedTitleFuzz.cpp shell)
  vendule_fuzz(fuzz_cipher_conf ${CMAKE_SOURCE_DIR}/fuzz/CipherConfFuzz.cpp common)
  vendule_fuzz(fuzz_user_dirs ${CMAKE_SOURCE_DIR}/fuzz/UserDirsFuzz.cpp platform_sys)
  vendule_fuzz(fuzz_mail_link ${CMAKE_SOURCE_DIR}/fuzz/MailLinkFuzz.cpp platform_sys)
  vendule_fuzz(fuzz_saved_state ${CMAKE_SOURCE_DIR}/fuzz/SavedStateFuzz.cpp shell)
  vendule_fuzz(fuzz_disconnected_info ${CMAKE_SOURCE_DIR}/fuzz/DisconnectedInfoFuzz.cpp shell)
  vendule_fuzz(fuzz_document_contents ${CMAKE_SOURCE_DIR}/fuzz/DocumentContentsFuzz.cpp runtime)
  vendule_fuzz(fuzz_gif_animator ${CMAKE_SOURCE_DIR}/fuzz/GifAnimatorFuzz.cpp media platform_host)
  vendule_fuzz(fuzz_media_skin ${CMAKE_SOURCE_DIR}/fuzz/MediaSkinFuzz.cpp objects)
  vendule_fuzz(fuzz_bookmarks ${CMAKE_SOURCE_DIR}/fuzz/BookmarksFuzz.cpp shell platform_host)
  vendule_fuzz(fuzz_title_walk ${CMAKE_SOURCE_DIR}/fuzz/TitleWalkFuzz.cpp shell platform_host)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vendule_fuzz_instrument_all)
endif()
