# Platform areas beyond the core (types, text, sys).
vendule_module(platform_gfx         src/platform/gfx         DEPS platform_sys PKGS pangocairo cairo pangoft2 fontconfig libpng)
vendule_module(platform_ui          src/platform/ui          DEPS platform_gfx)
vendule_module(platform_host        src/platform/host        DEPS platform_ui)
vendule_module(platform_hostgtk     src/platform/hostgtk     DEPS platform_host PKGS gtk+-3.0 gtk+-unix-print-3.0 x11)
# The X11 headers declare global names (Font, Region, Window) that the other
# files of the GTK host use for the project's own types.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/platform/hostgtk/GtkWindowManager.cpp
                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
vendule_module(platform_richtext    src/platform/richtext    DEPS platform_host)
vendule_module(platform_net         src/platform/net         DEPS platform_sys platform_host)
vendule_module(platform_mediaplayer src/platform/mediaplayer DEPS platform_ui platform_net)
# libcurl is opened with the first request, by the soname of the library found
# here (its headers only at build time).
pkg_check_modules(PC_libcurl REQUIRED IMPORTED_TARGET libcurl)
find_library(VENDULE_CURL_LIBRARY curl HINTS ${PC_libcurl_LIBRARY_DIRS} REQUIRED)
target_include_directories(platform_net SYSTEM PRIVATE ${PC_libcurl_INCLUDE_DIRS})
vendule_soname(platform_net VENDULE_CURL_SONAME ${VENDULE_CURL_LIBRARY})
# libmpv is loaded by the player when the first one starts (its headers only at
# build time), by the soname of the library found here.
pkg_check_modules(PC_mpv REQUIRED mpv)
find_library(VENDULE_MPV_LIBRARY mpv HINTS ${PC_mpv_LIBRARY_DIRS} REQUIRED)
target_include_directories(platform_mediaplayer SYSTEM PRIVATE ${PC_mpv_INCLUDE_DIRS})
vendule_soname(platform_mediaplayer VENDULE_MPV_SONAME ${VENDULE_MPV_LIBRARY})

# Subsystems 1 to 8, each library calling only those below it
# (tests/layers checks the includes). The title model reaches the test and
# action nodes above it through model/TitleNodes.h and the makers those
# libraries register (model/ObjectMakers.h).
vendule_module(media_imagelib src/media/imagelib DEPS platform_gfx LIBS JPEG::JPEG ZLIB::ZLIB)
vendule_module(common  src/common  DEPS platform_sys platform_ui LIBS ${TINYXML_LIB} ZLIB::ZLIB INCLUDES ${TINYXML_INCLUDE})
# The names of the string ids ("common/StringIds.h", made from
# resources/strings.tsv) serve the libraries from here up; the platform's
# string table takes the ids as plain numbers.
target_include_directories(common PUBLIC ${CMAKE_BINARY_DIR}/generated/ids)
include(cmake/Cipher.cmake)
vendule_module(model   src/model   DEPS common media_imagelib platform_gfx)
vendule_module(objects src/objects DEPS model platform_richtext)
vendule_module(actions src/actions DEPS objects platform_net platform_ui)
vendule_module(media   src/media   DEPS media_imagelib platform_mediaplayer)
# The shared form-element pictures read the title object and the program file.
target_link_libraries(media PUBLIC model)
vendule_module(runtime src/runtime DEPS actions media platform_ui platform_richtext)
# The shell's compiled-in resources: the About picture and the program's
# version and build (the project version's first three parts and its fourth).
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/generated/AboutPicture.cpp
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/resources/about.bmp -DNAME=kAboutPicture
          -DOUT=${CMAKE_BINARY_DIR}/generated/AboutPicture.cpp -P ${CMAKE_SOURCE_DIR}/cmake/GenPicture.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/about.bmp ${CMAKE_SOURCE_DIR}/cmake/GenPicture.cmake)
configure_file(${CMAKE_SOURCE_DIR}/cmake/ProgramVersion.cpp.in ${CMAKE_BINARY_DIR}/generated/ProgramVersion.cpp @ONLY)
vendule_module(shell   src/shell   DEPS runtime platform_hostgtk
               GENERATED ${CMAKE_BINARY_DIR}/generated/AboutPicture.cpp ${CMAKE_BINARY_DIR}/generated/ProgramVersion.cpp)
vendule_module(sender  src/sender  DEPS actions platform_host platform_net)

set(VENDULE_VIEWER_LIBS shell platform_hostgtk)
set(VENDULE_SENDER_LIBS sender platform_hostgtk)

# Metafiles (libwmf, libemf2svg, librsvg) and 32-bit ARGB images (PNG through
# Cairo, JPEG through libjpeg) of the drawing layer; the picture type shows
# its messages through the host.
# The metafile libraries are opened with the first metafile, by the sonames of
# the libraries found here (their headers only at build time).
pkg_check_modules(PC_VENDULE_METAFILE REQUIRED libwmf librsvg-2.0)
target_include_directories(platform_gfx SYSTEM PRIVATE ${PC_VENDULE_METAFILE_INCLUDE_DIRS})
find_library(VENDULE_WMF_LIBRARY wmf HINTS ${PC_VENDULE_METAFILE_LIBRARY_DIRS} REQUIRED)
find_library(VENDULE_RSVG_LIBRARY rsvg-2 HINTS ${PC_VENDULE_METAFILE_LIBRARY_DIRS} REQUIRED)
find_library(VENDULE_EMF2SVG_LIBRARY emf2svg REQUIRED)
vendule_soname(platform_gfx VENDULE_WMF_SONAME ${VENDULE_WMF_LIBRARY})
vendule_soname(platform_gfx VENDULE_RSVG_SONAME ${VENDULE_RSVG_LIBRARY})
vendule_soname(platform_gfx VENDULE_EMF2SVG_SONAME ${VENDULE_EMF2SVG_LIBRARY})
target_link_libraries(platform_gfx PUBLIC JPEG::JPEG)
target_link_libraries(media PUBLIC platform_host)
