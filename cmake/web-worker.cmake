# Writes the site's service worker from its template: the cache's name is a
# digest of every file of the site, and the list of those files is what the
# worker keeps at install. Run as cmake -DSITE=DIR -DTEMPLATE=FILE -P.
file(GLOB files RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM files sw.js)
list(SORT files)
set(digests "")
set(names "")
foreach(f ${files})
  if(IS_DIRECTORY ${SITE}/${f} OR f MATCHES "^games\\.json$")
    continue()
  endif()
  file(MD5 ${SITE}/${f} h)
  string(APPEND digests "${f} ${h}\n")
  # The synthesizer and its soundfont wait for the player's first gesture,
  # the whole font for a text that needs it; the worker keeps them once
  # fetched, as it keeps the games.
  if(f MATCHES "\\.sf[23]$|^libfluidsynth|^js-synthesizer|^LICENSE\\.fluidsynth|^VL-PGothic-Regular\\.ttf$")
    continue()
  endif()
  string(APPEND names "'${f}', ")
endforeach()
string(MD5 build "${digests}")
string(SUBSTRING ${build} 0 12 build)
file(READ ${TEMPLATE} text)
string(REPLACE "@HOPSCAPE_BUILD@" "${build}" text "${text}")
string(REPLACE "@HOPSCAPE_FILES@" "${names}" text "${text}")
file(WRITE ${SITE}/sw.js "${text}")
