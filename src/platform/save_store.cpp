#include "platform/save_store.h"

namespace qor::engine {

int32_t SaveStore::GetInt(std::string_view key, int32_t defaultValue) const {
  if (auto it = pending_.find(key); it != pending_.end()) return it->second.value_or(defaultValue);
  return ReadCommitted(key).value_or(defaultValue);
}

void SaveStore::SetInt(std::string_view key, int32_t value) {
  if (auto it = pending_.find(key); it != pending_.end()) {
    it->second = value;
  } else {
    pending_.emplace(std::string(key), value);
  }
}

bool SaveStore::Has(std::string_view key) const {
  if (auto it = pending_.find(key); it != pending_.end()) return it->second.has_value();
  return ReadCommitted(key).has_value();
}

void SaveStore::Delete(std::string_view key) {
  if (auto it = pending_.find(key); it != pending_.end()) {
    it->second.reset();
  } else {
    pending_.emplace(std::string(key), std::nullopt);
  }
}

SaveStore::Entries SaveStore::All() const {
  Entries entries = ReadAllCommitted();
  ApplyChanges(entries, pending_);
  return entries;
}

void SaveStore::ApplyChanges(Entries& entries, const Changes& changes) {
  for (const auto& [key, value] : changes) {
    if (value) {
      entries.insert_or_assign(key, *value);
    } else if (auto it = entries.find(key); it != entries.end()) {
      entries.erase(it);
    }
  }
}

void SaveStore::CommitFrame() {
  if (pending_.empty()) return;
  if (WriteCommitted(pending_)) pending_.clear();
}

void SaveStore::Close() { CommitFrame(); }

}  // namespace qor::engine
