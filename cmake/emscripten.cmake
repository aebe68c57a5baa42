# Builds for the web with Debian's emscripten (apt-get install --no-install-recommends
# emscripten), which works offline: its system libraries are prebuilt and its cache frozen.
# scripts/web.sh uses this file through the web preset. Programs run under node, so that test
# discovery and ctest work; node 20 has a fetch of its own that the generated loader mistakes for
# a browser's, hence --no-experimental-fetch. The generated loader's minifier needs Debian's
# shared node modules (acorn) on NODE_PATH at link time: scripts/web.sh and the presets set it.

set(QOR_EMSCRIPTEN_ROOT "/usr/share/emscripten" CACHE PATH "emscripten's folder")
if(NOT EXISTS "${QOR_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")
  message(FATAL_ERROR "No emscripten in ${QOR_EMSCRIPTEN_ROOT}: ./scripts/web.sh tools installs it")
endif()
find_program(QOR_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${QOR_NODE};--no-experimental-fetch" CACHE STRING "runs the built programs")
include("${QOR_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")
