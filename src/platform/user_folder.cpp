/*
 * Builds the path from the environment without touching the disk; an unset, empty or relative
 * variable falls through to HOME.
 */
#include "platform/user_folder.h"

#include <cstdlib>

namespace qor::engine {

namespace fs = std::filesystem;

fs::path UserFolder(const char* xdgVariable, const char* underHome) {
  const char* base = std::getenv(xdgVariable);
  if (base && *base && fs::path(base).is_absolute()) return fs::path(base) / "qor";
  const char* home = std::getenv("HOME");
  if (home && *home && fs::path(home).is_absolute()) return fs::path(home) / underHome / "qor";
  return {};
}

}  // namespace qor::engine
