// The desktop: SQLite's lock on the save is the kernel's, which is all a save needs.
#include "platform/save_file_lock.h"

namespace qor::engine {

std::optional<SaveFileLock> SaveFileLock::Take(const std::filesystem::path&, std::string&) { return SaveFileLock(); }

void SaveFileLock::Release() { lockFile_.clear(); }

}  // namespace qor::engine
