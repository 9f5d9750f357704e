# The studio's module for the browser: hopscape-studio.js, .wasm and .data
# in <build>/site/ beside the player, for the studio page's worker
# (web/studio-worker.js). It is the program's own loader, rules, headless
# backend, runner and playtester, with no window and no sound device; the
# data are the message catalogues (the loader's messages in the page's
# language), the built-in sounds (as the runner has them) and the font the
# runner's pictures are drawn with: the whole face, where the page's build
# looks for its first font (the studio has no fetch of the rest mid-frame).
add_executable(hopscape-studio ${HOPSCAPE_HEADLESS_SOURCES} ${HOPSCAPE_RECORDS_SOURCES}
  ${HOPSCAPE_REPLAY_SOURCES} ${HOPSCAPE_SIM_SOURCES} ${HOPSCAPE_SOLVE_SOURCES}
  src/platform/web/studio_worker.cpp src/programs/studio_main.cpp)
target_link_libraries(hopscape-studio PRIVATE hopscape_logic hopscape_sdl_codecs)
set_target_properties(hopscape-studio PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/site
  SUFFIX .js)
add_dependencies(hopscape-studio hopscape_catalogues)

set(studio_packed
  ${CMAKE_BINARY_DIR}/locale@/hopscape/locale
  ${CMAKE_SOURCE_DIR}/assets/system@/hopscape/system
  ${HOPSCAPE_WEB_FONT}@/hopscape/fonts/VL-PGothic-first.ttf)
set(studio_preload)
foreach(item ${studio_packed})
  list(APPEND studio_preload "SHELL:--preload-file ${item}")
endforeach()
# The search's memory grows with the author's budget, up to 2 GB (the
# worker keeps budgets well below it); a job that is cancelled ends the
# worker, so its memory is never handed back.
target_link_options(hopscape-studio PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=32MB -sMAXIMUM_MEMORY=2GB
  -sMODULARIZE=1 -sEXPORT_NAME=createHopscapeStudio -sENVIRONMENT=worker
  -sFORCE_FILESYSTEM=1 --no-entry
  "SHELL:-s EXPORTED_FUNCTIONS=[\"_studio_check\",\"_studio_solve\",\"_studio_preview\",\"_malloc\",\"_free\"]"
  "SHELL:-s EXPORTED_RUNTIME_METHODS=[\"FS\",\"ccall\",\"UTF8ToString\"]"
  ${studio_preload})
set_property(TARGET hopscape-studio APPEND PROPERTY LINK_DEPENDS ${HOPSCAPE_PACKED_FILES}
  ${HOPSCAPE_WEB_FONT} ${HOPSCAPE_CATALOGUES})
# The page's service worker digests the whole site, the studio's files too
# (cmake/web-worker.cmake leaves them out of what it keeps for the player).
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/site/sw.js APPEND DEPENDS hopscape-studio)
