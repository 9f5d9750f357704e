# Writes the site's index.html from its template with the sizes of the
# program and its data, which the page's progress bar counts towards
# (web/shared/loading.js). Run as cmake -DSITE=DIR -DTEMPLATE=FILE -P.
file(SIZE ${SITE}/hopscape.wasm wasm)
file(SIZE ${SITE}/hopscape.data data)
file(READ ${TEMPLATE} text)
string(REPLACE "@HOPSCAPE_WASM_BYTES@" "${wasm}" text "${text}")
string(REPLACE "@HOPSCAPE_DATA_BYTES@" "${data}" text "${text}")
file(WRITE ${SITE}/index.html "${text}")
