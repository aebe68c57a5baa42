#pragma once
// The save store on disk: one SQLite file with a single key/value table in WAL mode. Each
// CommitFrame() is one transaction, so a killed process keeps every frame it finished and never
// half of one. A file that is not a save this build can read is moved aside (never deleted) and
// a new save is started, because a player must be able to start the game whatever the file holds.
//
// One game per save: the store holds the file's lock from Open to Close (SQLite's exclusive
// locking mode, a lock the kernel keeps for the process and drops when it ends, however it ends).
// A second opener, in this process or another, is refused at once instead of waiting, so no frame
// ever waits on a lock; a file another program holds cannot be opened until it lets go.
//
// A save runs no code: a file whose schema holds a trigger, a view, or a table or index this game
// never creates is set aside like a damaged one. The write-ahead log is folded into the file
// every kWalCheckpointPages pages and cut back to kJournalSizeLimitBytes, so it stays small on a
// nearly full disk, and a clean Close folds it away entirely.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/save_file_lock.h"
#include "platform/save_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qor::engine {

class SqliteSaveStore final : public SaveStore {
 public:
  static constexpr int kSchemaVersion = 1;  // PRAGMA user_version of the files we write
  static constexpr int kWalCheckpointPages = 128;
  static constexpr int64_t kJournalSizeLimitBytes = 512 * 1024;

  enum class OpenOutcome {
    Ok,        // the file was a save (or absent) and is open
    SetAside,  // the file was unreadable, was renamed to setAsidePath and a new save is open
    InUse,     // another running game or program holds the file; nothing was touched
    Failed,    // the location cannot hold a save; no store
  };
  struct OpenOptions {
    // Create missing folders on the way (the game's own data folder); a path the player names
    // must be in a folder that exists.
    bool createFolders = false;
  };
  struct OpenResult {
    OpenOutcome outcome = OpenOutcome::Failed;
    std::string message;  // empty when Ok; a set-aside is already on stderr, a refusal is the caller's to tell
    std::unique_ptr<SqliteSaveStore> store;
    std::filesystem::path setAsidePath;  // where the unreadable file went, when SetAside
  };

  // `path` must name a regular file (a link to one counts) or a new name in a writable folder;
  // anything else (a folder, a device, a FIFO, a socket) is refused before SQLite sees it, so
  // nothing is created beside it. Never throws.
  static OpenResult Open(const std::filesystem::path& path, OpenOptions options);
  static OpenResult Open(const std::filesystem::path& path) { return Open(path, OpenOptions{}); }

  ~SqliteSaveStore() override;

  void Close() override;
  const std::filesystem::path& Path() const { return path_; }

 protected:
  std::optional<StoredValue> ReadCommitted(std::string_view key) const override;
  StoredEntries ReadAllCommitted() const override;
  std::optional<std::string> WriteCommitted(const Changes& changes) override;

 private:
  struct Statements {
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* selectAll = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
  };
  struct WriteFailure {
    int code = 0;
    std::string error;
  };

  SqliteSaveStore(std::filesystem::path path, sqlite3* db, Statements statements);
  std::optional<WriteFailure> ApplyInTransaction(const Changes& changes);
  // Reports a failing operation once until it works again, so a full disk does not print a line
  // a second.
  void ReportError(const std::string& text) const;

  std::filesystem::path path_;
  std::optional<SaveFileLock> fileLock_;  // given back after the file is closed
  sqlite3* db_ = nullptr;
  Statements statements_;
  mutable bool reportedError_ = false;
};

// $XDG_DATA_HOME/qor/save.db, else $HOME/.local/share/qor/save.db.
std::filesystem::path DefaultSavePath();

}  // namespace qor::engine
