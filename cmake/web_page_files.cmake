# Writes the page's own files beside the wasm, naming its build in their queries. They are
# touched even when their text stays the same, so the build sees them as newer than the wasm.
file(SHA256 "${WASM}" hash)
string(SUBSTRING "${hash}" 0 16 QOR_BUILD_ID)
foreach(name index.html page.js)
  configure_file("${SOURCE}/${name}" "${OUT}/${name}" @ONLY)
  file(TOUCH "${OUT}/${name}")
endforeach()
