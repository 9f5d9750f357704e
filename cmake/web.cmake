# The program for the browser: hopscape.js, hopscape.wasm and hopscape.data
# (the sample game, the built-in sounds and the font) in <build>/site/,
# beside the page from web/.
# Best runs are kept as on the desktop: the replay file and the round keeper
# (its digests are the portable ones).
set(HOPSCAPE_WEB_SOURCES src/platform/web/web_platform.cpp src/platform/web/web_media.cpp
  src/programs/web_main.cpp src/services/replay_file.cpp src/services/script.cpp
  src/services/state_fields.cpp src/replay/best_run.cpp src/replay/round_keeper.cpp)

# The libraries' configure checks only compile (see web-libs.sh), so SDL's
# package names an iconv library; emscripten's libc has iconv itself.
set_property(TARGET SDL2::SDL2-static PROPERTY INTERFACE_LINK_LIBRARIES "$<LINK_ONLY:m>")

set(site ${CMAKE_BINARY_DIR}/site)
add_executable(hopscape ${HOPSCAPE_SDL_SOURCES} ${HOPSCAPE_WEB_SOURCES})
target_link_libraries(hopscape PRIVATE hopscape_logic hopscape_platform_common)
set_target_properties(hopscape PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${site} SUFFIX .js)

# The message catalogues, packed beside the sample: the page tells the
# program its language (page.js).
include(${CMAKE_SOURCE_DIR}/cmake/catalogues.cmake)
add_dependencies(hopscape hopscape_catalogues)

set(HOPSCAPE_WEB_FONT /usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf)
set(packed
  ${CMAKE_BINARY_DIR}/locale@/hopscape/locale
  ${CMAKE_SOURCE_DIR}/games/sample@/hopscape/games/sample
  ${CMAKE_SOURCE_DIR}/assets/system@/hopscape/bundle/system
  ${HOPSCAPE_WEB_FONT}@/hopscape/fonts/VL-PGothic-Regular.ttf)
set(preload)
foreach(item ${packed})
  list(APPEND preload "SHELL:--preload-file ${item}")
endforeach()
file(GLOB_RECURSE HOPSCAPE_PACKED_FILES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/games/sample/* ${CMAKE_SOURCE_DIR}/assets/system/*)

# SDL's web audio calls these; the library does not pull them in itself.
# In a response file: the names' "$" would not survive the build tool's shell.
file(WRITE ${CMAKE_BINARY_DIR}/web-link.rsp
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=[\"$autoResumeAudioContext\",\"$dynCall\"]\n")
target_link_options(hopscape PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=131072
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sMODULARIZE=1 -sEXPORT_NAME=createHopscape -sENVIRONMENT=web
  -sFORCE_FILESYSTEM=1 -lidbfs.js -sEXIT_RUNTIME=1
  "SHELL:-s EXPORTED_FUNCTIONS=[\"_main\",\"_malloc\",\"_free\",\"_hopscape_test_key\",\"_hopscape_game_key\",\"_hopscape_drop_file\",\"_hopscape_named_files\"]"
  "SHELL:-s EXPORTED_RUNTIME_METHODS=[\"FS\",\"ENV\",\"UTF8ToString\",\"allocateUTF8\",\"ccall\",\"addRunDependency\",\"removeRunDependency\",\"callMain\"]"
  @${CMAKE_BINARY_DIR}/web-link.rsp
  ${preload})
set_property(TARGET hopscape APPEND PROPERTY LINK_DEPENDS ${HOPSCAPE_PACKED_FILES} ${HOPSCAPE_WEB_FONT}
  ${HOPSCAPE_CATALOGUES})

# The page itself.
file(GLOB HOPSCAPE_PAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*)
list(FILTER HOPSCAPE_PAGE_FILES EXCLUDE REGEX "/sw\\.js$")
foreach(f ${HOPSCAPE_PAGE_FILES})
  get_filename_component(name ${f} NAME)
  configure_file(${f} ${site}/${name} COPYONLY)
endforeach()

# The studio publishes a folder with its own offline copy, written from
# the same template.
configure_file(${CMAKE_SOURCE_DIR}/web/sw.js ${site}/studio-sw-template.js COPYONLY)

# The MIDI synthesizer (npm's js-synthesizer: FluidSynth built for the web,
# installed by scripts/web.sh) and the desktop's General MIDI soundfont,
# under fixed names the page loads after its first gesture.
set(synth ${CMAKE_SOURCE_DIR}/node_modules/js-synthesizer)
set(HOPSCAPE_WEB_SOUNDFONT /usr/share/sounds/sf2/TimGM6mb.sf2)
foreach(f ${synth}/externals/libfluidsynth-2.4.6.js ${synth}/dist/js-synthesizer.js
    ${HOPSCAPE_WEB_SOUNDFONT})
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "${f} is missing: run scripts/web.sh (npm ci, timgm6mb-soundfont)")
  endif()
  get_filename_component(name ${f} NAME)
  configure_file(${f} ${site}/${name} COPYONLY)
endforeach()
configure_file(${synth}/externals/LICENSE.fluidsynth.txt ${site}/LICENSE.fluidsynth.txt COPYONLY)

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

# The service worker names its cache after a digest of the site, so that a
# new build replaces the old one's cache as a whole.
add_custom_command(OUTPUT ${site}/sw.js
  COMMAND ${CMAKE_COMMAND} -DSITE=${site} -DTEMPLATE=${CMAKE_SOURCE_DIR}/web/sw.js
    -P ${CMAKE_SOURCE_DIR}/cmake/web-worker.cmake
  DEPENDS hopscape ${HOPSCAPE_WEB_ICONS} ${HOPSCAPE_PAGE_FILES} ${CMAKE_SOURCE_DIR}/web/sw.js
    ${CMAKE_SOURCE_DIR}/cmake/web-worker.cmake VERBATIM)
add_custom_target(hopscape_web_page ALL DEPENDS ${site}/sw.js)
