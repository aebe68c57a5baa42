#pragma once
// The game's persistent values: signed 32-bit integers by text key. Writes of one frame are held
// in memory and handed to the backing store together by CommitFrame(), which the engine calls at
// the end of every frame and at quit, so a purchase or a victory that writes several values is
// stored whole or not at all. Reads always see the frame's pending writes.
//
// A commit the backing store refuses (a full disk, a file another program holds) loses nothing:
// the values stay pending, every read still sees them, the next commits carry them, and the
// failure is kept as LastError() until a commit succeeds. A refused commit is tried again at most
// once every kRetrySeconds, so a failing disk costs one attempt a second and never a frame's wait.
//
// A file edited by hand or by another program can hold what this game never writes. A value
// beyond the 32-bit range reads as the nearest limit, a value of another type (text, a real
// number, a blob, null) reads as the default the reader gives; either is reported once per key on
// stderr, and the stored value stays as it is until the game writes that key. A key that is
// present counts as present (Has) whatever its value.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace qor::engine {

class SaveStore {
 public:
  // Key -> value, or nullopt for a delete. Ordered, and searchable by string_view.
  using Changes = std::map<std::string, std::optional<int32_t>, std::less<>>;
  using Entries = std::map<std::string, int32_t, std::less<>>;
  // Monotonic seconds; the wall clock unless a test gives another.
  using Clock = std::function<double()>;

  static constexpr double kRetrySeconds = 1.0;

  SaveStore();
  SaveStore(const SaveStore&) = delete;
  SaveStore& operator=(const SaveStore&) = delete;
  virtual ~SaveStore() = default;

  int32_t GetInt(std::string_view key, int32_t defaultValue) const;
  void SetInt(std::string_view key, int32_t value);
  bool Has(std::string_view key) const;
  void Delete(std::string_view key);

  // Every value that reads as a number, pending writes included (for tests and diagnostics); a
  // stored value of another type is left out.
  Entries All() const;

  // Hands the pending writes to the backing store as one unit, unless the last attempt failed
  // less than kRetrySeconds ago.
  void CommitFrame();
  // Hands the pending writes over now, whatever the wait: quitting and restarting must not drop
  // what a retry would have stored. Whether nothing is pending afterwards.
  bool CommitNow();
  // Commits what is pending and releases the backing store. Safe to call twice; what could not be
  // stored stays pending (HasPendingChanges, LastError).
  virtual void Close();

  // True while a written value has not reached the backing store.
  bool HasPendingChanges() const { return !pending_.empty(); }
  // Why the last commit failed; empty once one succeeds.
  const std::string& LastError() const { return lastError_; }
  // Commits that reached the backing store with something in them; a front end whose backing
  // store is itself kept elsewhere (a browser's storage) copies it out when this moves.
  uint64_t StoredCommits() const { return storedCommits_; }

  void SetClock(Clock clock) { clock_ = std::move(clock); }

  // A value as the backing store holds it.
  struct StoredValue {
    enum class Kind { Number, OutOfRange, OtherType };
    Kind kind = Kind::Number;
    int32_t number = 0;  // the value, or its nearest 32-bit limit when OutOfRange
    std::string shown;   // what is stored, in words, when it is not a 32-bit number
  };
  using StoredEntries = std::map<std::string, StoredValue, std::less<>>;

 protected:
  virtual std::optional<StoredValue> ReadCommitted(std::string_view key) const = 0;
  virtual StoredEntries ReadAllCommitted() const = 0;
  // Applies every change or none; the reason when nothing was applied.
  virtual std::optional<std::string> WriteCommitted(const Changes& changes) = 0;

  // Applies changes to a plain map of values: what a commit does to the stored set.
  static void ApplyChanges(Entries& entries, const Changes& changes);

 private:
  // The value a read gives for what is stored, reporting an odd value the first time its key is
  // read.
  int32_t Interpret(std::string_view key, const StoredValue& stored, int32_t defaultValue) const;

  Changes pending_;
  std::string lastError_;
  double nextAttempt_ = 0;  // on clock_, after a failed commit
  uint64_t storedCommits_ = 0;
  Clock clock_;
  mutable std::set<std::string, std::less<>> reportedKeys_;
};

}  // namespace qor::engine
