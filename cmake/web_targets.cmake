# The web build's programs, linked from the same libraries (scripts/web.sh builds them):
#   qor            the node build of the headless commands: node build/web-node/qor.js sim|drive ...
#   qor_page       the game in a browser page, into build/web
#   qor_web_tests  the tests that need no GL, sockets or child processes, run under node

# Node: the host's files as they are (NODERAWFS), so a save is a real file and the data come
# from the source tree, as for the native build.
add_executable(qor src/app/main.cpp)
target_link_libraries(qor PRIVATE qor_app)
set_target_properties(qor PROPERTIES SUFFIX ".js")
target_link_options(qor PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)

# The page: the data folder and the UI font bundled at the paths the game reads them from.
set(QOR_WEB_PAGE_DIR "${CMAKE_CURRENT_SOURCE_DIR}/build/web" CACHE PATH "Folder of the page's files")
set(QOR_WEB_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" CACHE FILEPATH "The UI font the page bundles")
add_executable(qor_page src/app/main.cpp)
target_link_libraries(qor_page PRIVATE qor_app)
set_target_properties(qor_page PROPERTIES OUTPUT_NAME qor SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${QOR_WEB_PAGE_DIR}")
target_link_options(qor_page PRIVATE
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2 -sFULL_ES3
  -lidbfs.js
  "SHELL:--preload-file ${CMAKE_CURRENT_SOURCE_DIR}/data@${CMAKE_CURRENT_SOURCE_DIR}/data"
  "SHELL:--preload-file ${QOR_WEB_FONT}@${QOR_WEB_FONT}")
