# Writes the site's service worker from its template: the cache's name is a
# digest of every file of the site, and the worker knows each file's SHA-256
# (to take the browser's copy of what the page already fetched only when it
# is this build's) and which ones it keeps at install. Run as
# cmake -DSITE=DIR -DTEMPLATE=FILE -P (the build, and publish-web.sh for a
# published folder).
# The site's own files only: those at its top and its modules' folders; any
# other folder (a published game's, whose name may hold a ";", which a CMake
# list would split) not listed.
get_filename_component(SITE "${SITE}" ABSOLUTE)
file(GLOB files LIST_DIRECTORIES false RELATIVE "${SITE}" "${SITE}/*" "${SITE}/shared/*"
  "${SITE}/player/*" "${SITE}/studio/*")
list(REMOVE_ITEM files sw.js)
list(SORT files)
set(digests "")
set(names "")
foreach(f ${files})
  if(f MATCHES "^games\\.json$")
    continue()
  endif()
  file(SHA256 "${SITE}/${f}" h)
  string(APPEND digests "${f} ${h}\n")
  # The synthesizer and its soundfont wait for the player's first gesture,
  # the whole font for a text that needs it; the worker keeps them once
  # fetched, as it keeps the games. So are the icons and the link preview,
  # which the browser fetches for itself (the page plays without them), and
  # the studio's module and worker (the player never loads them).
  if(f MATCHES "\\.sf[23]$|^libfluidsynth|^js-synthesizer|^LICENSE\\.fluidsynth|^VL-PGothic-Regular\\.ttf$|^icon-|^preview\\.png$|^hopscape-studio\\.|^studio-worker\\.js$")
    set(install false)
  else()
    set(install true)
  endif()
  string(APPEND names "\n  '${f}': ['${h}', ${install}],")
endforeach()
string(MD5 build "${digests}")
string(SUBSTRING ${build} 0 12 build)
file(READ "${TEMPLATE}" text)
string(REPLACE "@HOPSCAPE_BUILD@" "${build}" text "${text}")
string(REPLACE "@HOPSCAPE_FILES@" "${names}\n" text "${text}")
file(WRITE "${SITE}/sw.js" "${text}")
