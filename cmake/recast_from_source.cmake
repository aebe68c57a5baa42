# The navigation library (Recast, Detour, DetourCrowd) compiled from Debian's source package, with
# the flags of the game itself, so that it computes the same on every CPU: Debian's prebuilt
# arm64 library fuses multiply-adds where the amd64 one cannot, and both call the C library's
# trigonometry. scripts/recast_source.sh fetches the source once into build/deps (scripts/setup.sh
# and scripts/arm64.sh run it). Defines qor_recast, as the prebuilt branch in CMakeLists.txt does.

set(QOR_RECAST_SOURCE_DIR "${CMAKE_CURRENT_SOURCE_DIR}/build/deps/recastnavigation/source"
    CACHE PATH "Unpacked source package of recastnavigation (scripts/recast_source.sh)")
if(NOT EXISTS "${QOR_RECAST_SOURCE_DIR}/DetourCrowd/Source/DetourCrowd.cpp")
  message(FATAL_ERROR "The navigation library's source is not in ${QOR_RECAST_SOURCE_DIR}. "
                      "Run scripts/recast_source.sh (scripts/setup.sh does), or configure with "
                      "-DQOR_RECAST_FROM_SOURCE=OFF to link Debian's prebuilt librecast-dev.")
endif()

add_library(qor_recast INTERFACE)
foreach(part IN ITEMS Recast Detour DetourCrowd)
  file(GLOB part_sources CONFIGURE_DEPENDS "${QOR_RECAST_SOURCE_DIR}/${part}/Source/*.cpp")
  add_library(qor_nav_${part} STATIC ${part_sources})
  target_include_directories(qor_nav_${part} SYSTEM PUBLIC "${QOR_RECAST_SOURCE_DIR}/${part}/Include")
  # Its float trigonometry goes to the game's portable implementation (src/platform).
  target_include_directories(qor_nav_${part} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
  target_compile_options(qor_nav_${part} PRIVATE
    -include "${CMAKE_CURRENT_SOURCE_DIR}/src/platform/nav_library_math.h")
  target_link_libraries(qor_recast INTERFACE qor_nav_${part})
  # Recast's sources each keep file-static helpers of the same names (prev, next, vequal, ...),
  # so that part compiles file by file.
  if(part STREQUAL "Recast")
    set_target_properties(qor_nav_${part} PROPERTIES UNITY_BUILD OFF)
  endif()
endforeach()
target_link_libraries(qor_nav_DetourCrowd PUBLIC qor_nav_Detour)
