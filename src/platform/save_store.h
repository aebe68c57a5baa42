#pragma once
// The game's persistent values: signed 32-bit integers by text key. Writes of one frame are held
// in memory and handed to the backing store together by CommitFrame(), which the engine calls at
// the end of every frame and at quit, so a purchase or a victory that writes several values is
// stored whole or not at all. Reads always see the frame's pending writes.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qor::engine {

class SaveStore {
 public:
  // Key -> value, or nullopt for a delete. Ordered, and searchable by string_view.
  using Changes = std::map<std::string, std::optional<int32_t>, std::less<>>;
  using Entries = std::map<std::string, int32_t, std::less<>>;

  SaveStore() = default;
  SaveStore(const SaveStore&) = delete;
  SaveStore& operator=(const SaveStore&) = delete;
  virtual ~SaveStore() = default;

  int32_t GetInt(std::string_view key, int32_t defaultValue) const;
  void SetInt(std::string_view key, int32_t value);
  bool Has(std::string_view key) const;
  void Delete(std::string_view key);

  // Every value present, pending writes included (for the automation driver's state).
  Entries All() const;

  // Hands this frame's writes to the backing store as one unit. If the store refuses them they
  // stay pending and the next frame tries again, so nothing is silently dropped.
  virtual void CommitFrame();
  // Commits what is pending and releases the backing store. Safe to call twice.
  virtual void Close();

  bool HasPendingChanges() const { return !pending_.empty(); }

 protected:
  virtual std::optional<int32_t> ReadCommitted(std::string_view key) const = 0;
  virtual Entries ReadAllCommitted() const = 0;
  // Applies every change or none; false when nothing was applied.
  virtual bool WriteCommitted(const Changes& changes) = 0;

  // Applies changes to a plain map of values: what a commit does to the stored set.
  static void ApplyChanges(Entries& entries, const Changes& changes);

 private:
  Changes pending_;
};

}  // namespace qor::engine
