# The program for the browser: hopscape.js, hopscape.wasm and hopscape.data
# (the sample game, the built-in sounds and the font) in <build>/site/,
# beside the page from web/.
set(HOPSCAPE_WEB_SOURCES src/platform/web/web_platform.cpp src/platform/web/web_media.cpp
  src/programs/web_main.cpp)

# The libraries' configure checks only compile (see web-libs.sh), so SDL's
# package names an iconv library; emscripten's libc has iconv itself.
set_property(TARGET SDL2::SDL2-static PROPERTY INTERFACE_LINK_LIBRARIES "$<LINK_ONLY:m>")

set(site ${CMAKE_BINARY_DIR}/site)
add_executable(hopscape ${HOPSCAPE_SDL_SOURCES} ${HOPSCAPE_WEB_SOURCES})
target_link_libraries(hopscape PRIVATE hopscape_logic hopscape_platform_common)
set_target_properties(hopscape PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${site} SUFFIX .js)

set(HOPSCAPE_WEB_FONT /usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf)
set(packed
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
  "SHELL:-s EXPORTED_FUNCTIONS=[\"_main\",\"_malloc\",\"_free\",\"_hopscape_test_key\",\"_hopscape_game_key\"]"
  "SHELL:-s EXPORTED_RUNTIME_METHODS=[\"FS\",\"ENV\",\"UTF8ToString\",\"allocateUTF8\",\"ccall\",\"addRunDependency\",\"removeRunDependency\"]"
  @${CMAKE_BINARY_DIR}/web-link.rsp
  ${preload})
set_property(TARGET hopscape APPEND PROPERTY LINK_DEPENDS ${HOPSCAPE_PACKED_FILES} ${HOPSCAPE_WEB_FONT})

# The page itself.
file(GLOB HOPSCAPE_PAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*)
foreach(f ${HOPSCAPE_PAGE_FILES})
  get_filename_component(name ${f} NAME)
  configure_file(${f} ${site}/${name} COPYONLY)
endforeach()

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
