/*
 * Layers uncommitted changes over a backing store that subclasses supply. Reads look in `pending_`
 * first and then ask the store, while SetInt and Delete touch only `pending_`. CommitNow hands the
 * whole map over and empties it only on success.
 */
#include "platform/save_store.h"

#include <chrono>
#include <cstdio>

#include <fmt/format.h>

namespace qor::engine {

namespace {
// A steady clock, so changing the system time cannot stretch or skip a retry wait.
double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

SaveStore::SaveStore() : clock_(WallSeconds) {}

int32_t SaveStore::GetInt(std::string_view key, int32_t defaultValue) const {
  // A pending delete is an entry without a value, so it gives the default and hides the stored
  // number.
  if (auto it = pending_.find(key); it != pending_.end()) return it->second.value_or(defaultValue);
  const std::optional<StoredValue> stored = ReadCommitted(key);
  return stored ? Interpret(key, *stored, defaultValue) : defaultValue;
}

int32_t SaveStore::Interpret(std::string_view key, const StoredValue& stored, int32_t defaultValue) const {
  if (stored.kind == StoredValue::Kind::Number) return stored.number;
  const int32_t value = stored.kind == StoredValue::Kind::OutOfRange ? stored.number : defaultValue;
  // `insert` reports true only for a key not yet in the set, which limits the message to once per
  // key.
  if (reportedKeys_.insert(std::string(key)).second) {
    const char* why = stored.kind == StoredValue::Kind::OutOfRange ? "beyond the 32-bit range" : "not a whole number";
    std::fputs(fmt::format("save: {} holds {}, {}; it reads as {} until the game stores a new value\n", key,
                           stored.shown, why, value)
                   .c_str(),
               stderr);
  }
  return value;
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
  Entries entries;
  for (const auto& [key, stored] : ReadAllCommitted())
    if (stored.kind != StoredValue::Kind::OtherType) entries.emplace(key, stored.number);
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
  // After a failure at 12.0 the next attempt is due at 13.0, so a call at 12.5 returns here.
  if (!lastError_.empty() && clock_() < nextAttempt_) return;
  CommitNow();
}

bool SaveStore::CommitNow() {
  if (pending_.empty()) return true;
  if (std::optional<std::string> error = WriteCommitted(pending_)) {
    // CommitFrame takes a non-empty `lastError_` as the sign of a failure, so an empty reason is
    // replaced with words.
    lastError_ = error->empty() ? "the save refused the values" : std::move(*error);
    nextAttempt_ = clock_() + kRetrySeconds;
    return false;
  }
  pending_.clear();
  lastError_.clear();
  ++storedCommits_;
  return true;
}

void SaveStore::Close() { CommitNow(); }

}  // namespace qor::engine
