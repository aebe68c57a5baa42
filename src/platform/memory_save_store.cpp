#include "platform/memory_save_store.h"

namespace qor::engine {

std::optional<int32_t> MemorySaveStore::ReadCommitted(std::string_view key) const {
  if (auto it = committed_.find(key); it != committed_.end()) return it->second;
  return std::nullopt;
}

bool MemorySaveStore::WriteCommitted(const Changes& changes) {
  ApplyChanges(committed_, changes);
  return true;
}

}  // namespace qor::engine
