# The program for the browser: hopscape.js, hopscape.wasm and hopscape.data
# (below) in <build>/site/, beside the page from web/.
# Runs are kept and played as on the desktop: the replay file, the round
# keeper and PlayRun (its digests are the portable ones).
# The same lists as the native libraries: a file added there is here too.
set(HOPSCAPE_WEB_SOURCES src/platform/web/web_platform.cpp src/platform/web/web_media.cpp
  src/programs/web_main.cpp ${HOPSCAPE_RECORDS_SOURCES} ${HOPSCAPE_REPLAY_SOURCES})

# The libraries' configure checks only compile (see web-libs.sh), so SDL's
# package names an iconv library; emscripten's libc has iconv itself.
set_property(TARGET SDL2::SDL2-static PROPERTY INTERFACE_LINK_LIBRARIES "$<LINK_ONLY:m>")

set(site ${CMAKE_BINARY_DIR}/site)
add_executable(hopscape ${HOPSCAPE_SDL_SOURCES} ${HOPSCAPE_WEB_SOURCES})
target_link_libraries(hopscape PRIVATE hopscape_logic hopscape_sdl_codecs ${HOPSCAPE_MIXER})
set_target_properties(hopscape PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${site} SUFFIX .js)

# The message catalogues, packed beside the sample: the page tells the
# program its language (page.js).
include(${CMAKE_SOURCE_DIR}/cmake/catalogues.cmake)
add_dependencies(hopscape hopscape_catalogues)

# The program's data, hopscape.data (tools/web_data.py packs it; the page
# writes it into the program's file system, web/shared/loading.js): the catalogues,
# the built-in sounds, the sample game and the desktop's font cut to what the
# page draws first (ASCII, kana, the program's own texts and the sample's).
# The whole font sits beside it, fetched when a text needs more.
find_program(HOPSCAPE_FONT_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT HOPSCAPE_FONT_PYTHON)
  find_program(HOPSCAPE_FONT_PYTHON python3 REQUIRED NO_CMAKE_FIND_ROOT_PATH)
endif()
execute_process(COMMAND ${HOPSCAPE_FONT_PYTHON} -c "import fontTools.subset"
  RESULT_VARIABLE no_fonttools OUTPUT_QUIET ERROR_QUIET)
if(no_fonttools)
  message(FATAL_ERROR "${HOPSCAPE_FONT_PYTHON} has no fontTools: install python3-fonttools (scripts/web.sh)")
endif()
set(HOPSCAPE_WEB_FONT /usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf)
set(web_data ${CMAKE_SOURCE_DIR}/tools/web_data.py)
file(GLOB_RECURSE HOPSCAPE_TEXT_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp
  ${CMAKE_SOURCE_DIR}/src/*.h ${CMAKE_SOURCE_DIR}/po/*.po ${CMAKE_SOURCE_DIR}/games/sample/*.agm)
set(first_font ${CMAKE_BINARY_DIR}/fonts/VL-PGothic-first.ttf)
add_custom_command(OUTPUT ${first_font}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fonts
  COMMAND ${HOPSCAPE_FONT_PYTHON} ${web_data} font ${HOPSCAPE_WEB_FONT} ${first_font} ${HOPSCAPE_TEXT_FILES}
  DEPENDS ${web_data} ${HOPSCAPE_WEB_FONT} ${HOPSCAPE_TEXT_FILES} VERBATIM)
file(GLOB_RECURSE HOPSCAPE_PACKED_FILES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/games/sample/* ${CMAKE_SOURCE_DIR}/assets/system/*)
add_custom_command(OUTPUT ${site}/hopscape.data
  COMMAND ${CMAKE_COMMAND} -E make_directory ${site}
  COMMAND ${HOPSCAPE_FONT_PYTHON} ${web_data} pack ${site}/hopscape.data
    ${CMAKE_BINARY_DIR}/locale@/hopscape/locale
    ${CMAKE_SOURCE_DIR}/games/sample@/hopscape/games/sample
    ${CMAKE_SOURCE_DIR}/assets/system@/hopscape/bundle/system
    ${first_font}@/hopscape/fonts/VL-PGothic-first.ttf
  DEPENDS ${web_data} ${first_font} ${HOPSCAPE_PACKED_FILES} ${HOPSCAPE_CATALOGUES} VERBATIM)
configure_file(${HOPSCAPE_WEB_FONT} ${site}/VL-PGothic-Regular.ttf COPYONLY)

# SDL's web audio calls these; the library does not pull them in itself.
# In a response file: the names' "$" would not survive the build tool's shell.
# The frame wait and the dialogs unwind the program's stack and rewind it
# (Asyncify), which costs code in every function that may be on that stack.
# These never are: FreeType, HarfBuzz and SDL2_ttf; the picture decoders;
# the sound decoders and the mixer's audio callbacks; SDL's pixel and sample
# converters and its renderers; the C++ library's number and time facets
# and the C library's number formatting. None calls anything that waits or
# any of the program's functions; left out, they cost 0.17 MB less.
string(CONCAT link_rsp
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=[\"$autoResumeAudioContext\",\"$dynCall\"]\n"
  "-sASYNCIFY_REMOVE=[\"*hb_*\",\"OT::*\",\"CFF::*\",\"AAT::*\",\"FT_*\",\"ft_*\",\"tt_*\",\"TT_*\",\"af_*\",\"ps_*\",\"cff_*\",\"cf2_*\",\"t1_*\",\"T1_*\",\"cid_*\",\"pfr_*\",\"sfnt_*\",\"gray_*\",\"Ins_*\",\"TTF_*\",\"Load_Glyph\""
  ",\"IMG_*\",\"stbi*\",\"inflate*\""
  ",\"stb_vorbis*\",\"vorbis_*\",\"drflac*\",\"drmp3*\",\"music_*\",\"mix_*\",\"Mix_LoadWAV*\",\"WAV_*\",\"OGG_*\",\"DRFLAC_*\",\"DRMP3_*\",\"MP3_*\""
  ",\"SDL_Blit*\",\"Blit*\",\"SDL_Blend*\",\"SDL_FillRect*\",\"SDL_SoftStretch*\",\"SDL_ConvertPixels*\",\"SW_*\",\"GLES2_*\",\"SDL_ResampleAudio*\",\"SDL_Convert_*\""
  ",\"std::__2::num_get*\",\"std::__2::num_put*\",\"std::__2::money_*\",\"std::__2::time_*\",\"std::__2::__num_*\",\"std::__2::__money_*\",\"std::__2::__time_*\",\"std::__2::codecvt*\",\"std::__2::ctype*\",\"__floatscan\",\"fmt_fp\",\"printf_core\"]\n")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/web-link.rsp CONTENT "${link_rsp}" @ONLY)
target_link_options(hopscape PRIVATE -Oz
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=131072
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sMODULARIZE=1 -sEXPORT_NAME=createHopscape -sENVIRONMENT=web
  -sFORCE_FILESYSTEM=1 -lidbfs.js -sEXIT_RUNTIME=1
  "SHELL:-s EXPORTED_FUNCTIONS=[\"_main\",\"_malloc\",\"_free\",\"_hopscape_test_key\",\"_hopscape_game_key\",\"_hopscape_drop_file\",\"_hopscape_named_files\"]"
  "SHELL:-s EXPORTED_RUNTIME_METHODS=[\"FS\",\"ENV\",\"UTF8ToString\",\"allocateUTF8\",\"ccall\",\"addRunDependency\",\"removeRunDependency\",\"callMain\"]"
  @${CMAKE_BINARY_DIR}/web-link.rsp)
set_property(TARGET hopscape APPEND PROPERTY LINK_DEPENDS ${CMAKE_BINARY_DIR}/web-link.rsp)

# The page itself, its modules in their folders (shared/, player/,
# studio/) as they are; the type declarations only check them.
file(GLOB_RECURSE page_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/web ${CMAKE_SOURCE_DIR}/web/*)
list(FILTER page_files EXCLUDE REGEX "^(sw\\.js|index\\.html|types/.*)$")
set(HOPSCAPE_PAGE_FILES "")
foreach(name ${page_files})
  configure_file(${CMAKE_SOURCE_DIR}/web/${name} ${site}/${name} COPYONLY)
  list(APPEND HOPSCAPE_PAGE_FILES ${CMAKE_SOURCE_DIR}/web/${name})
endforeach()

# The studio publishes a folder with its own offline copy, written from
# the same template.
configure_file(${CMAKE_SOURCE_DIR}/web/sw.js ${site}/studio-sw-template.js COPYONLY)

# The MIDI synthesizer (npm's js-synthesizer: FluidSynth built for the web,
# installed by scripts/web.sh, in its build that reads SF3 soundfonts) and
# the desktop's General MIDI soundfont as SF3 (the same instruments, their
# samples Ogg Vorbis: a sixth of the download), under fixed names the page
# loads after its first gesture.
set(synth ${CMAKE_SOURCE_DIR}/node_modules/js-synthesizer)
set(HOPSCAPE_WEB_SOUNDFONT /usr/share/sounds/sf2/TimGM6mb.sf2)
set(fluidsynth ${synth}/externals/libfluidsynth-2.4.6-with-libsndfile.js)
foreach(f ${fluidsynth} ${synth}/dist/js-synthesizer.min.js ${HOPSCAPE_WEB_SOUNDFONT})
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "${f} is missing: run scripts/web.sh (npm ci, timgm6mb-soundfont)")
  endif()
endforeach()
configure_file(${synth}/dist/js-synthesizer.min.js ${site}/js-synthesizer.min.js COPYONLY)
# FluidSynth's script holds its WebAssembly as base64, which compresses to a
# third more than the program itself: the site has them apart (music.js
# hands the program to the script).
add_custom_command(OUTPUT ${site}/libfluidsynth-2.4.6-with-libsndfile.js
    ${site}/libfluidsynth-2.4.6-with-libsndfile.wasm
  COMMAND ${CMAKE_COMMAND} -E make_directory ${site}
  COMMAND ${HOPSCAPE_FONT_PYTHON} ${web_data} split-wasm ${fluidsynth}
    ${site}/libfluidsynth-2.4.6-with-libsndfile.js ${site}/libfluidsynth-2.4.6-with-libsndfile.wasm
  DEPENDS ${web_data} ${fluidsynth} VERBATIM)
configure_file(${synth}/externals/LICENSE.fluidsynth.txt ${site}/LICENSE.fluidsynth.txt COPYONLY)
find_program(HOPSCAPE_SF3CONVERT sf3convert REQUIRED NO_CMAKE_FIND_ROOT_PATH)
add_custom_command(OUTPUT ${site}/TimGM6mb.sf3
  COMMAND ${CMAKE_COMMAND} -E make_directory ${site}
  COMMAND ${HOPSCAPE_FONT_PYTHON} ${web_data} sf3 ${HOPSCAPE_SF3CONVERT} ${HOPSCAPE_WEB_SOUNDFONT}
    ${site}/TimGM6mb.sf3
  DEPENDS ${web_data} ${HOPSCAPE_WEB_SOUNDFONT} VERBATIM)

# The page's icons (manifest, tab), drawn from the window icon's pixel art
# by the build machine's compiler.
find_program(HOPSCAPE_HOST_CXX NAMES g++ c++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_program(Python3_EXECUTABLE python3 REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(tools ${CMAKE_BINARY_DIR}/tools)
set(HOPSCAPE_WEB_ICONS ${site}/icon-32.png ${site}/icon-192.png ${site}/icon-512.png)
add_custom_command(OUTPUT ${HOPSCAPE_WEB_ICONS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${tools}
  COMMAND ${HOPSCAPE_HOST_CXX} -std=c++20 -I${CMAKE_SOURCE_DIR}/src -o ${tools}/icon_pixels
    ${CMAKE_SOURCE_DIR}/tools/icon_pixels.cpp ${CMAKE_SOURCE_DIR}/src/platform/sdl/window_icon.cpp
  COMMAND ${tools}/icon_pixels > ${tools}/icon_pixels.txt
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/make_icons.py
    ${tools}/icon_pixels.txt ${site} --web
  DEPENDS tools/icon_pixels.cpp src/platform/sdl/window_icon.cpp tools/make_icons.py VERBATIM)

# The page, with the sizes of what its first picture waits for.
add_custom_command(OUTPUT ${site}/index.html
  COMMAND ${CMAKE_COMMAND} -DSITE=${site} -DTEMPLATE=${CMAKE_SOURCE_DIR}/web/index.html
    -P ${CMAKE_SOURCE_DIR}/cmake/web-page.cmake
  DEPENDS hopscape ${site}/hopscape.data ${CMAKE_SOURCE_DIR}/web/index.html
    ${CMAKE_SOURCE_DIR}/cmake/web-page.cmake VERBATIM)

# The service worker names its cache after a digest of the site, so that a
# new build replaces the old one's cache as a whole.
add_custom_command(OUTPUT ${site}/sw.js
  COMMAND ${CMAKE_COMMAND} -DSITE=${site} -DTEMPLATE=${CMAKE_SOURCE_DIR}/web/sw.js
    -P ${CMAKE_SOURCE_DIR}/cmake/web-worker.cmake
  DEPENDS hopscape ${HOPSCAPE_WEB_ICONS} ${HOPSCAPE_PAGE_FILES} ${CMAKE_SOURCE_DIR}/web/sw.js
    ${site}/index.html ${site}/hopscape.data ${site}/TimGM6mb.sf3
    ${site}/libfluidsynth-2.4.6-with-libsndfile.js
    ${CMAKE_SOURCE_DIR}/cmake/web-worker.cmake VERBATIM)
add_custom_target(hopscape_web_page ALL DEPENDS ${site}/sw.js)
