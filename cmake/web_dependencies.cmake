# The libraries of the web build, under the target names the native build gets from Debian's
# packages: the header-only ones from the host's headers (through a folder of links, so the
# host's C headers never reach the web compiler), SQLite from the amalgamation of Debian's source
# package, stb's implementations compiled here, GoogleTest from Debian's source copy. SDL2, libcurl
# and the GL loader have no counterpart: the web platform sources take their place.
# scripts/web.sh fetches and prepares the sources under build/deps.

set(QOR_WEB_HEADERS "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${QOR_WEB_HEADERS}")
foreach(folder IN ITEMS fmt nlohmann CLI stb)
  if(NOT EXISTS "/usr/include/${folder}")
    message(FATAL_ERROR "/usr/include/${folder} is missing: scripts/setup.sh installs the headers the web build shares")
  endif()
  file(CREATE_LINK "/usr/include/${folder}" "${QOR_WEB_HEADERS}/${folder}" SYMBOLIC)
endforeach()

function(qor_header_library name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name} SYSTEM INTERFACE "${QOR_WEB_HEADERS}" ${ARGN})
endfunction()
qor_header_library(fmt::fmt)
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY=1)
qor_header_library(nlohmann_json::nlohmann_json)
qor_header_library(CLI11::CLI11)
# Single-threaded: no thread library to link.
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
add_library(spdlog::spdlog INTERFACE IMPORTED GLOBAL)

# SQLite: the amalgamation (sqlite3.c) made from Debian's source package. Single-threaded, and
# without the loadable extensions a browser cannot have.
set(QOR_SQLITE_SOURCE_DIR "${CMAKE_CURRENT_SOURCE_DIR}/build/deps/sqlite3/amalgamation"
    CACHE PATH "Folder holding sqlite3.c and sqlite3.h (scripts/web.sh makes it)")
if(NOT EXISTS "${QOR_SQLITE_SOURCE_DIR}/sqlite3.c")
  message(FATAL_ERROR "No sqlite3.c in ${QOR_SQLITE_SOURCE_DIR}: ./scripts/web.sh sources makes it")
endif()
add_library(qor_web_sqlite STATIC "${QOR_SQLITE_SOURCE_DIR}/sqlite3.c")
target_include_directories(qor_web_sqlite SYSTEM PUBLIC "${QOR_SQLITE_SOURCE_DIR}")
target_compile_definitions(qor_web_sqlite PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION SQLITE_DQS=0)
add_library(SQLite::SQLite3 ALIAS qor_web_sqlite)

# stb: the native build links Debian's libstb, which holds the implementations; here they are
# compiled once, in a file of their own.
set(QOR_STB_IMPLEMENTATION "${CMAKE_BINARY_DIR}/stb_implementation.c")
file(WRITE "${QOR_STB_IMPLEMENTATION}.in"
  "#define STB_TRUETYPE_IMPLEMENTATION\n#include <stb_truetype.h>\n"
  "#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n")
configure_file("${QOR_STB_IMPLEMENTATION}.in" "${QOR_STB_IMPLEMENTATION}" COPYONLY)
add_library(qor_web_stb STATIC "${QOR_STB_IMPLEMENTATION}")
target_include_directories(qor_web_stb SYSTEM PUBLIC "${QOR_WEB_HEADERS}/stb")
set(STB_INCLUDE_DIR "${QOR_WEB_HEADERS}/stb")
set(STB_LIB qor_web_stb)

if(QOR_BUILD_TESTS)
  set(QOR_GOOGLETEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH "GoogleTest's source (Debian package googletest)")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  # Defines GTest::gtest and GTest::gmock, as the installed package does.
  add_subdirectory("${QOR_GOOGLETEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
endif()

# The web C++ library has only the experimental coroutine header (platform/coroutine.h), which
# this compiler accepts with a notice that a later one will not.
add_compile_options(-Wno-deprecated-experimental-coroutine)

# The game's libraries report some failures by exceptions caught close by (the command line's
# parser, a thread that cannot be had); the web compiler ignores them unless asked.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
