#pragma once
// A save store that lives in memory only: tests and headless runs that must not touch the disk.
// It keeps the same frame semantics as the file store (pending until CommitFrame), so a flow
// test sees exactly what the game would find on disk after a frame.

#include "platform/save_store.h"

namespace qor::engine {

class MemorySaveStore final : public SaveStore {
 public:
  // What a file would hold after the last commit (pending writes excluded).
  const Entries& Committed() const { return committed_; }

 protected:
  std::optional<StoredValue> ReadCommitted(std::string_view key) const override;
  StoredEntries ReadAllCommitted() const override;
  std::optional<std::string> WriteCommitted(const Changes& changes) override;

 private:
  Entries committed_;
};

}  // namespace qor::engine
