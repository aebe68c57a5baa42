#pragma once
// The game's folder among the user's: $XDG_<kind>_HOME/qor, else ~/<home-relative>/qor. Relative
// values are ignored, so the folder does not move with the working directory.

#include <filesystem>

namespace qor::engine {

// Empty when neither the variable nor HOME gives an absolute folder.
std::filesystem::path UserFolder(const char* xdgVariable, const char* underHome);

}  // namespace qor::engine
