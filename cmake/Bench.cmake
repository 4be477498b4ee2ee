# Benchmarks (Google Benchmark). Built when VENDULE_BENCH is on (the test
# build turns it on), never run as tests; run them from a Release build.
# Under the sanitizers their figures would mean nothing: there they are only
# checked to compile (-fsyntax-only, nothing linked), which costs a fraction of
# building them; a build without sanitizers builds and links them.
if(VENDULE_SANITIZE OR VENDULE_TSAN)
  set(VENDULE_BENCH_CHECK_ONLY ON)
else()
  set(VENDULE_BENCH_CHECK_ONLY OFF)
endif()

# vendule_bench_program(<target> sources...): a benchmark program, or where
# benchmarks are only checked, an object library compiled for syntax alone.
function(vendule_bench_program target)
  if(VENDULE_BENCH_CHECK_ONLY)
    add_library(${target} OBJECT ${ARGN})
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "sh;${CMAKE_SOURCE_DIR}/cmake/SyntaxCheck.sh")
  else()
    add_executable(${target} ${ARGN})
  endif()
endfunction()

# vendule_bench(<name> [SOURCES files...] DEPS libs...) builds bench_<name>
# from the given sources, or from bench/<name>/*.cpp when none are given.
# The executable brings its own main() unless it links benchmark_main itself.
function(vendule_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  set(srcs ${B_SOURCES})
  if(NOT srcs)
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/${name}/*.cpp)
  endif()
  if(NOT srcs)
    return()
  endif()
  vendule_bench_program(bench_${name} ${srcs})
  target_link_libraries(bench_${name} PRIVATE ${B_DEPS} benchmark::benchmark Threads::Threads)
  target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/bench)
endfunction()

vendule_bench(gfx DEPS platform_gfx)
# The stretch and blend peer is called directly.
pkg_check_modules(PC_pixman_bench REQUIRED IMPORTED_TARGET pixman-1)
target_link_libraries(bench_gfx PRIVATE PkgConfig::PC_pixman_bench)
vendule_bench(ui DEPS platform_host)
vendule_bench(model DEPS model actions)
vendule_bench(sys DEPS platform_sys)
vendule_bench(cipher SOURCES ${CMAKE_SOURCE_DIR}/bench/CipherBench.cpp DEPS common ZLIB::ZLIB)
pkg_check_modules(PC_libpng_bench IMPORTED_TARGET libpng)
if(PC_libpng_bench_FOUND)
  vendule_bench(imagelib DEPS media_imagelib PkgConfig::PC_libpng_bench JPEG::JPEG)
  # The pictures are made by other tools when the benchmark runs.
  target_compile_definitions(bench_imagelib PRIVATE VENDULE_BENCH_DIR="${CMAKE_SOURCE_DIR}/bench")
endif()
find_library(VENDULE_GIFLIB gif)
if(VENDULE_GIFLIB)
  vendule_bench(imagelib2 DEPS media platform_host ${VENDULE_GIFLIB})
  target_compile_definitions(bench_imagelib2 PRIVATE VENDULE_BENCH_DIR="${CMAKE_SOURCE_DIR}/bench")
endif()
vendule_bench(picture DEPS media)
vendule_bench(sender DEPS sender PkgConfig::PC_libcurl)
if(TARGET bench_sender)
  target_include_directories(bench_sender PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(bench_sender PRIVATE VENDULE_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
endif()
vendule_bench(richtext DEPS platform_richtext)
vendule_bench(rtfmemory DEPS platform_richtext)
vendule_bench(runtime DEPS runtime platform_host)
vendule_bench(forms DEPS runtime platform_host)
if(TARGET bench_runtime)
  target_compile_definitions(bench_runtime PRIVATE VENDULE_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
  # The first-visit page's pictures, made by ImageMagick: plasma fractals
  # saved as JPEG files, the way photos and backgrounds come from a camera or
  # an editor (the background lightened for the words on it). The peer
  # decodes them with libjpeg-turbo.
  find_program(VENDULE_CONVERT convert REQUIRED)
  set(pictures ${CMAKE_BINARY_DIR}/bench/pictures)
  set(made)
  foreach(spec page-background.jpg:1009x662:11:55 photo-a.jpg:400x300:12:0 photo-b.jpg:480x360:13:0)
    string(REPLACE ":" ";" picture ${spec})
    list(GET picture 0 name)
    list(GET picture 1 size)
    list(GET picture 2 seed)
    list(GET picture 3 light)
    add_custom_command(OUTPUT ${pictures}/${name}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${pictures}
                       COMMAND ${VENDULE_CONVERT} -seed ${seed} -size ${size} plasma:fractal -blur 0x1 -fill white -colorize ${light}% -quality 88
                               ${pictures}/${name}
                       VERBATIM)
    list(APPEND made ${pictures}/${name})
  endforeach()
  if(NOT VENDULE_BENCH_CHECK_ONLY)
    add_custom_target(bench_runtime_pictures DEPENDS ${made})
    add_dependencies(bench_runtime bench_runtime_pictures)
  endif()
  target_compile_definitions(bench_runtime PRIVATE VENDULE_BENCH_PICTURES="${pictures}")
  target_link_libraries(bench_runtime PRIVATE PkgConfig::PC_pangocairo PkgConfig::PC_cairo JPEG::JPEG)
endif()
vendule_bench(toc DEPS shell)
vendule_bench(shell DEPS shell)
if(TARGET bench_shell)
  # The start-up benchmark runs the viewer program itself.
  add_dependencies(bench_shell VenduleViewer)
  target_compile_definitions(bench_shell PRIVATE VENDULE_SAMPLES="${CMAKE_SOURCE_DIR}/samples")
endif()
vendule_bench(media DEPS runtime)
if(TARGET bench_media)
  target_compile_definitions(bench_media PRIVATE VENDULE_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
                                                 VENDULE_BENCH_DIR="${CMAKE_SOURCE_DIR}/bench")
endif()
# On-screen benchmarks: click to page and start to first page, against the
# plain GTK peer, under an X display (XTest, DAMAGE, MIT-SHM).
pkg_check_modules(PC_x11_bench REQUIRED IMPORTED_TARGET x11 xext xtst xdamage)
pkg_check_modules(PC_gtk_bench REQUIRED IMPORTED_TARGET gtk+-3.0)
vendule_bench_program(bench_gtk_page_peer ${CMAKE_SOURCE_DIR}/bench/click/peer/GtkPagePeer.cpp)
target_include_directories(bench_gtk_page_peer PRIVATE ${CMAKE_SOURCE_DIR}/bench)
target_link_libraries(bench_gtk_page_peer PRIVATE PkgConfig::PC_gtk_bench JPEG::JPEG)
vendule_bench(click DEPS shell)
add_dependencies(bench_click VenduleViewer bench_gtk_page_peer)
# The X11 headers' global names (Font, Region) are the project's own types
# in the benchmarks' other files.
set_source_files_properties(${CMAKE_SOURCE_DIR}/bench/XScreen.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set(peer bench_gtk_page_peer)  # a checked-only peer has no file
if(NOT VENDULE_BENCH_CHECK_ONLY)
  set(peer $<TARGET_FILE:bench_gtk_page_peer>)
endif()
foreach(on_screen bench_click bench_shell)
  target_sources(${on_screen} PRIVATE ${CMAKE_SOURCE_DIR}/bench/XScreen.cpp)
  target_link_libraries(${on_screen} PRIVATE PkgConfig::PC_x11_bench JPEG::JPEG)
  add_dependencies(${on_screen} bench_gtk_page_peer)
  target_compile_definitions(${on_screen} PRIVATE VENDULE_VIEWER="$<TARGET_FILE:VenduleViewer>"
                                                  VENDULE_PAGE_PEER="${peer}")
endforeach()
# Page changes at the end of titles of 10, 1,000 and 100,000 pages.
vendule_bench(pagechange DEPS shell)
# Pages of 10 to 3,000 objects: the visit's cost per object.
vendule_bench(pageobjects DEPS shell)
# A page of fifty large pictures shown by the viewer program (under an X
# display, pictures made by ImageMagick), against fixed goals.
vendule_bench(pictures DEPS platform_sys)
if(TARGET bench_pictures)
  add_dependencies(bench_pictures VenduleViewer)
  target_compile_definitions(bench_pictures PRIVATE VENDULE_VIEWER="$<TARGET_FILE:VenduleViewer>")
endif()
