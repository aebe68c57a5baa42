# The game's page: the wasm, its loader, the bundled data and font, and the page around them,
# written to QOR_WEB_PAGE_DIR. The page's files name the wasm's build (a hash of it) in their
# queries, so a browser never runs a new page with an old cached wasm or the reverse.

# The font is the one the desktop draws with (DejaVu Sans Bold), so the page looks as a shot does.
set(QOR_WEB_PAGE_DIR "${CMAKE_CURRENT_SOURCE_DIR}/build/web" CACHE PATH "Where the page is written")
set(QOR_WEB_PAGE_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf" CACHE FILEPATH "The UI font bundled with the page")

# qor_page_program is the wasm and its loader; qor_page also writes the page's own files.
add_executable(qor_page_program src/app/page/page_main.cpp)
target_link_libraries(qor_page_program PRIVATE qor_app)
set_target_properties(qor_page_program PROPERTIES OUTPUT_NAME qor SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${QOR_WEB_PAGE_DIR}")
set(QOR_PAGE_EXPORTS _main _malloc _free _qor_drive_begin _qor_drive_step _qor_drive_answer _qor_set_hidden)
set(QOR_PAGE_RUNTIME FS UTF8ToString stringToUTF8 lengthBytesUTF8 addRunDependency removeRunDependency)
list(JOIN QOR_PAGE_EXPORTS "," QOR_PAGE_EXPORTS_TEXT)
list(JOIN QOR_PAGE_RUNTIME "," QOR_PAGE_RUNTIME_TEXT)
get_filename_component(QOR_WEB_PAGE_FONT_NAME "${QOR_WEB_PAGE_FONT}" NAME)
target_link_options(qor_page_program PRIVATE
  -sENVIRONMENT=web
  # WebGL 2 is OpenGL ES 3.0 to the renderer.
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFULL_ES3
  -sALLOW_MEMORY_GROWTH=1
  # The save lives on a filesystem the page keeps in IndexedDB.
  -lidbfs.js
  "-sEXPORTED_FUNCTIONS=${QOR_PAGE_EXPORTS_TEXT}"
  "-sEXPORTED_RUNTIME_METHODS=${QOR_PAGE_RUNTIME_TEXT}"
  "SHELL:--preload-file ${CMAKE_CURRENT_SOURCE_DIR}/data@/data"
  "SHELL:--preload-file ${QOR_WEB_PAGE_FONT}@/fonts/${QOR_WEB_PAGE_FONT_NAME}")
set_property(TARGET qor_page_program APPEND PROPERTY LINK_DEPENDS
  "${CMAKE_CURRENT_SOURCE_DIR}/data/levels.json" "${CMAKE_CURRENT_SOURCE_DIR}/data/settings.json")
set(QOR_PAGE_FILES "${QOR_WEB_PAGE_DIR}/index.html" "${QOR_WEB_PAGE_DIR}/page.js")
add_custom_command(OUTPUT ${QOR_PAGE_FILES}
  COMMAND "${CMAKE_COMMAND}" -DWASM=${QOR_WEB_PAGE_DIR}/qor.wasm
          -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/src/app/page -DOUT=${QOR_WEB_PAGE_DIR}
          -P "${CMAKE_CURRENT_SOURCE_DIR}/cmake/web_page_files.cmake"
  DEPENDS qor_page_program "${CMAKE_CURRENT_SOURCE_DIR}/src/app/page/index.html"
          "${CMAKE_CURRENT_SOURCE_DIR}/src/app/page/page.js" "${CMAKE_CURRENT_SOURCE_DIR}/cmake/web_page_files.cmake"
  VERBATIM)
add_custom_target(qor_page ALL DEPENDS ${QOR_PAGE_FILES})
