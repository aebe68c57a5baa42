# The web build's programs, linked from the same libraries (scripts/web.sh builds them):
#   qor            the node build of the headless commands: node build/web-node/qor.js sim|drive ...
#   qor_page       the game in a browser page, into build/web
#   qor_web_tests  the tests that need no GL, sockets or child processes, run under node

# The command line, compiled once for both programs.
add_library(qor_web_main OBJECT src/app/main.cpp)
target_link_libraries(qor_web_main PRIVATE qor_app)

# Node: the host's files as they are (NODERAWFS), so a save is a real file and the data come
# from the source tree, as for the native build.
add_executable(qor)
target_link_libraries(qor PRIVATE qor_web_main qor_app)
set_target_properties(qor PROPERTIES SUFFIX ".js")
set(QOR_NODE_LINK_OPTIONS -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
    "SHELL:--pre-js ${CMAKE_CURRENT_SOURCE_DIR}/cmake/node_environment.js")
target_link_options(qor PRIVATE ${QOR_NODE_LINK_OPTIONS})
set_target_properties(qor PROPERTIES LINK_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/cmake/node_environment.js")

# The page, its loader and the page around them.
include(cmake/web_page.cmake)

if(QOR_BUILD_TESTS)
  file(GLOB_RECURSE QOR_WEB_TEST_SOURCES CONFIGURE_DEPENDS tests/*.cpp)
  # Files whose every test draws with GL, opens the desktop's window or speaker, talks over
  # sockets, starts processes or opens the desktop's system libraries; the node run has none of these.
  foreach(desktop_only IN ITEMS
      app/icon_painter_test app/play_test app/scene_renderer_test app/screen_message_test app/shot_test
      app/switch_serve_test app/window_input_test app/balance_command_test app/cli_scripts_test
      platform/audio_device_test platform/renderer_test platform/http_client_test platform/http_server_test
      platform/save_store_kill_test platform/shared_library_test hardening/save_kill_flow_test
      flows/monetisation_flow_test
      startup/startup_gate_test)
    list(REMOVE_ITEM QOR_WEB_TEST_SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/tests/${desktop_only}.cpp")
  endforeach()
  add_executable(qor_web_tests ${QOR_WEB_TEST_SOURCES})
  set_target_properties(qor_web_tests PROPERTIES SUFFIX ".js")
  # Only what the tests compile themselves, and their link, are at -O1 (quicker to build); the
  # game's libraries are the ones the node build links.
  target_compile_options(qor_web_tests PRIVATE -O1)
  target_include_directories(qor_web_tests PRIVATE tests)
  target_link_libraries(qor_web_tests PRIVATE qor_app qor_recast qor_stb SQLite::SQLite3 GTest::gtest GTest::gmock)
  target_compile_definitions(qor_web_tests PRIVATE
    QOR_TEST_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures"
    QOR_EXE="${CMAKE_BINARY_DIR}/qor.js")
  # A few tests of the files kept start processes or open sockets in some cases only; what
  # they call is missing here, and scripts/web.sh test leaves them out by name.
  target_link_options(qor_web_tests PRIVATE -O1 ${QOR_NODE_LINK_OPTIONS} -sERROR_ON_UNDEFINED_SYMBOLS=0)
  set_target_properties(qor_web_tests PROPERTIES LINK_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/cmake/node_environment.js")
endif()
