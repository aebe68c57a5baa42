/*
 * Keeps committed numbers in a map that commits change in place and reads wrap as StoredValue.
 */
#include "platform/memory_save_store.h"

namespace qor::engine {

// A key absent from the map gives nullopt, not a zero.
std::optional<SaveStore::StoredValue> MemorySaveStore::ReadCommitted(std::string_view key) const {
  if (auto it = committed_.find(key); it != committed_.end()) return StoredValue{StoredValue::Kind::Number, it->second, {}};
  return std::nullopt;
}

SaveStore::StoredEntries MemorySaveStore::ReadAllCommitted() const {
  StoredEntries entries;
  for (const auto& [key, value] : committed_) entries.emplace(key, StoredValue{StoredValue::Kind::Number, value, {}});
  return entries;
}

std::optional<std::string> MemorySaveStore::WriteCommitted(const Changes& changes) {
  ApplyChanges(committed_, changes);
  // No I/O happens here, so the result is always empty.
  return std::nullopt;
}

}  // namespace qor::engine
