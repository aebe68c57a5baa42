#pragma once
// A save file as another program sees it: SQL run on it with SQLite's ordinary settings, and its
// lock held the way a database browser holds it in the middle of a write.

#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace qor::test {

// Runs `sql` on the file and closes it; the error, or empty when it worked.
inline std::string RunSql(const std::filesystem::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string error;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    error = db ? sqlite3_errmsg(db) : "cannot open";
  } else {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) error = message ? message : "failed";
    sqlite3_free(message);
  }
  sqlite3_close(db);
  return error;
}

// The first column of the first row `sql` gives, as text; empty when there is none.
inline std::string QueryText(const std::filesystem::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string text;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_open(path.c_str(), &db) == SQLITE_OK && sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    if (const auto* column = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) text = column;
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return text;
}

// Holds the file's write lock from construction to destruction, if it could be had.
class LockHolder {
 public:
  explicit LockHolder(const std::filesystem::path& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) return;
    held_ = sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!held_) error_ = sqlite3_errmsg(db_);
  }
  ~LockHolder() {
    if (held_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool Held() const { return held_; }
  const std::string& Error() const { return error_; }

 private:
  sqlite3* db_ = nullptr;
  bool held_ = false;
  std::string error_;
};

}  // namespace qor::test
