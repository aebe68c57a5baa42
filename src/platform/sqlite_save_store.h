#pragma once
// The save store on disk: one SQLite file with a single key/value table in WAL mode. Each
// CommitFrame() is one transaction, so a killed process keeps every frame it finished and never
// half of one. A file that is not a save this build can read is moved aside (never deleted) and
// a new save is started, because a player must be able to start the game whatever the file holds.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/save_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qor::engine {

class SqliteSaveStore final : public SaveStore {
 public:
  static constexpr int kSchemaVersion = 1;  // PRAGMA user_version of the files we write

  enum class OpenOutcome {
    Ok,        // the file was a save (or absent) and is open
    SetAside,  // the file was unreadable, was renamed to setAsidePath and a new save is open
    Failed,    // the location cannot hold a save; no store
  };
  struct OpenResult {
    OpenOutcome outcome = OpenOutcome::Failed;
    std::string message;  // empty when Ok; already written to stderr otherwise
    std::unique_ptr<SqliteSaveStore> store;
    std::filesystem::path setAsidePath;  // where the unreadable file went, when SetAside
  };

  // Creates missing parent folders. Never throws.
  static OpenResult Open(const std::filesystem::path& path);

  ~SqliteSaveStore() override;

  void Close() override;
  const std::filesystem::path& Path() const { return path_; }

 protected:
  std::optional<int32_t> ReadCommitted(std::string_view key) const override;
  Entries ReadAllCommitted() const override;
  bool WriteCommitted(const Changes& changes) override;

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

  SqliteSaveStore(std::filesystem::path path, sqlite3* db, Statements statements);
  bool ApplyInTransaction(const Changes& changes);
  // Reports a failing operation once until it works again, so a full disk does not print 60
  // lines a second.
  void ReportError(std::string_view what) const;

  std::filesystem::path path_;
  sqlite3* db_ = nullptr;
  Statements statements_;
  mutable bool reportedError_ = false;
};

// $XDG_DATA_HOME/qor/save.db, else $HOME/.local/share/qor/save.db.
std::filesystem::path DefaultSavePath();

}  // namespace qor::engine
