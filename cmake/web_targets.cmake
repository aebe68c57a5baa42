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

# The page, its loader and the page around them.
include(cmake/web_page.cmake)
