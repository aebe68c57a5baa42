#include "platform/sqlite_save_store.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace qor::engine {
namespace {

namespace fs = std::filesystem;

// Long enough to ride out a checkpoint by another connection, short enough that a second copy
// of the game holding the file gives a clear failure instead of a hang.
constexpr int kBusyTimeoutMs = 2000;

constexpr const char* kCreateSchemaSql =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
    "PRAGMA user_version = 1;"
    "COMMIT;";
static_assert(SqliteSaveStore::kSchemaVersion == 1, "kCreateSchemaSql writes user_version 1");

// What probing a file found.
enum class Probe { Ok, Unreadable, Failed };
struct ProbeResult {
  Probe status = Probe::Failed;
  std::string reason;
  sqlite3* db = nullptr;  // open and ready when Ok
};

struct QueryOutcome {
  int code = SQLITE_OK;
  std::string error;
  bool ok() const { return code == SQLITE_OK; }
};

// These are the codes by which SQLite says "this file is not a database I can read", as opposed
// to "I cannot reach or write the file", which must never cause a set-aside.
bool MeansUnreadable(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
}

// Runs fixed SQL (never data), handing each result row to onRow.
template <class OnRow>
QueryOutcome Query(sqlite3* db, const char* sql, OnRow&& onRow) {
  sqlite3_stmt* stmt = nullptr;
  int code = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (code != SQLITE_OK) return {code, sqlite3_errmsg(db)};
  while ((code = sqlite3_step(stmt)) == SQLITE_ROW) onRow(stmt);
  QueryOutcome outcome;
  if (code != SQLITE_DONE) outcome = {code, sqlite3_errmsg(db)};
  sqlite3_finalize(stmt);
  return outcome;
}

QueryOutcome Execute(sqlite3* db, const char* sql) {
  return Query(db, sql, [](sqlite3_stmt*) {});
}

std::optional<int> QueryInt(sqlite3* db, const char* sql, QueryOutcome& outcome) {
  std::optional<int> value;
  outcome = Query(db, sql, [&](sqlite3_stmt* stmt) {
    if (!value) value = sqlite3_column_int(stmt, 0);
  });
  return value;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// True when `kv` is a table with exactly our two columns: key TEXT PRIMARY KEY, value INTEGER
// NOT NULL. Anything else under that name belongs to someone else.
bool HasOurTable(sqlite3* db, QueryOutcome& outcome) {
  std::optional<std::string> type;
  outcome = Query(db, "SELECT type FROM sqlite_master WHERE name = 'kv'",
                  [&](sqlite3_stmt* stmt) { type = ColumnText(stmt, 0); });
  if (!outcome.ok() || type != "table") return false;

  struct Column {
    std::string name, type;
    bool notNull = false;
    int primaryKey = 0;
  };
  std::vector<Column> columns;
  outcome = Query(db, "PRAGMA table_info(kv)", [&](sqlite3_stmt* stmt) {
    columns.push_back({ColumnText(stmt, 1), ColumnText(stmt, 2), sqlite3_column_int(stmt, 3) != 0,
                       sqlite3_column_int(stmt, 5)});
  });
  if (!outcome.ok() || columns.size() != 2) return false;
  const Column& key = columns[0];
  const Column& value = columns[1];
  return key.name == "key" && EqualsIgnoringCase(key.type, "TEXT") && key.primaryKey == 1 &&
         value.name == "value" && EqualsIgnoringCase(value.type, "INTEGER") && value.notNull &&
         value.primaryKey == 0;
}

// Opens the file and decides whether it is a save of ours; read-only checks come first so that
// another program's file is not switched to WAL before we set it aside.
ProbeResult ProbeAndPrepare(const fs::path& path) {
  sqlite3* db = nullptr;
  const int openCode =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  const auto fail = [&db](Probe status, std::string reason) {
    sqlite3_close(db);
    return ProbeResult{status, std::move(reason), nullptr};
  };
  const auto failWith = [&fail](const QueryOutcome& outcome) {
    return fail(MeansUnreadable(outcome.code) ? Probe::Unreadable : Probe::Failed, outcome.error);
  };
  if (openCode != SQLITE_OK) {
    return failWith({openCode, db ? sqlite3_errmsg(db) : sqlite3_errstr(openCode)});
  }
  // SQLite quietly falls back to reading a write-protected file; a save that cannot store the
  // player's progress must fail up front instead of at every frame.
  if (sqlite3_db_readonly(db, "main") == 1) return fail(Probe::Failed, "the file is read-only");
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // Closing the last connection normally checkpoints and deletes the WAL; a file we are about to
  // set aside must keep its WAL as it was, since it may hold the player's last frames.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  std::string checkLine;
  QueryOutcome outcome = Query(db, "PRAGMA quick_check", [&](sqlite3_stmt* stmt) {
    if (checkLine.empty()) checkLine = ColumnText(stmt, 0);
  });
  if (!outcome.ok()) return failWith(outcome);
  if (checkLine != "ok") return fail(Probe::Unreadable, "the file is damaged (" + checkLine + ")");

  const std::optional<int> version = QueryInt(db, "PRAGMA user_version", outcome);
  if (!outcome.ok()) return failWith(outcome);
  if (version.value_or(0) > SqliteSaveStore::kSchemaVersion) {
    return fail(Probe::Unreadable,
                fmt::format("it was written by a newer version of the game: save format {}, this "
                            "version reads up to {}",
                            *version, SqliteSaveStore::kSchemaVersion));
  }

  const std::optional<int> objects = QueryInt(db, "SELECT count(*) FROM sqlite_master", outcome);
  if (!outcome.ok()) return failWith(outcome);
  const bool fresh = objects.value_or(0) == 0;
  if (!fresh) {
    const bool ours = HasOurTable(db, outcome);
    if (!outcome.ok()) return failWith(outcome);
    if (!ours || version != SqliteSaveStore::kSchemaVersion) {
      return fail(Probe::Unreadable, "it is a database of another program, not a save of this game");
    }
  }

  outcome = Execute(db, "PRAGMA journal_mode = WAL");
  if (outcome.ok()) outcome = Execute(db, "PRAGMA synchronous = NORMAL");
  if (outcome.ok() && fresh) {
    char* error = nullptr;
    const int code = sqlite3_exec(db, kCreateSchemaSql, nullptr, nullptr, &error);
    if (code != SQLITE_OK) {
      outcome = {code, error ? error : sqlite3_errstr(code)};
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_free(error);
  }
  if (!outcome.ok()) return failWith(outcome);
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return {Probe::Ok, {}, db};
}

std::string UtcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

fs::path WithSuffix(fs::path path, std::string_view suffix) {
  path += std::string(suffix);
  return path;
}

// Renames the file and its WAL companions to <name>.corrupt-<UTC time>. A WAL left beside a new
// file would be replayed into it, so a companion that cannot be moved is removed instead.
std::optional<fs::path> SetAsideFile(const fs::path& path, std::string& error) {
  const std::string stamp = UtcStamp();
  fs::path target = WithSuffix(path, ".corrupt-" + stamp);
  std::error_code ec;
  for (int n = 2; fs::exists(target, ec); ++n) {
    target = WithSuffix(path, fmt::format(".corrupt-{}-{}", stamp, n));
  }
  fs::rename(path, target, ec);
  if (ec) {
    error = fmt::format("could not rename it to {}: {}", target.string(), ec.message());
    return std::nullopt;
  }
  for (const char* companion : {"-wal", "-shm", "-journal"}) {
    const fs::path from = WithSuffix(path, companion);
    if (!fs::exists(from, ec)) continue;
    fs::rename(from, WithSuffix(target, companion), ec);
    if (ec && !fs::remove(from, ec)) {
      error = fmt::format("could not move or remove {}: {}", from.string(), ec.message());
      return std::nullopt;
    }
  }
  return target;
}

bool Prepare(sqlite3* db, const char* sql, sqlite3_stmt*& stmt) {
  return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) == SQLITE_OK;
}

SqliteSaveStore::OpenResult Report(SqliteSaveStore::OpenResult result) {
  if (!result.message.empty()) std::fprintf(stderr, "%s\n", result.message.c_str());
  return result;
}

SqliteSaveStore::OpenResult Failure(std::string message) {
  SqliteSaveStore::OpenResult result;
  result.outcome = SqliteSaveStore::OpenOutcome::Failed;
  result.message = std::move(message);
  return Report(std::move(result));
}

}  // namespace

SqliteSaveStore::OpenResult SqliteSaveStore::Open(const fs::path& path) {
  const std::string shown = path.string();
  const fs::path parent = path.parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec || !fs::is_directory(parent, ec)) {
      return Failure(fmt::format("save: cannot keep the save at {}: the folder {} cannot be created ({})",
                                 shown, parent.string(), ec ? ec.message() : "a file is in the way"));
    }
  }

  OpenResult result;
  result.outcome = OpenOutcome::Ok;
  ProbeResult probe = ProbeAndPrepare(path);
  if (probe.status == Probe::Unreadable) {
    std::string error;
    const std::optional<fs::path> aside = SetAsideFile(path, error);
    if (!aside) {
      return Failure(fmt::format("save: {} is not a readable save ({}), and it cannot be moved aside: {}",
                                 shown, probe.reason, error));
    }
    result.outcome = OpenOutcome::SetAside;
    result.setAsidePath = *aside;
    result.message = fmt::format(
        "save: {} is not a readable save ({}). It was moved to {} and a new save was started.",
        shown, probe.reason, aside->string());
    probe = ProbeAndPrepare(path);
  }
  if (probe.status != Probe::Ok) {
    return Failure(fmt::format("save: cannot open {}: {}", shown, probe.reason));
  }

  Statements statements;
  const bool prepared =
      Prepare(probe.db, "SELECT value FROM kv WHERE key = ?1", statements.select) &&
      Prepare(probe.db, "SELECT key, value FROM kv", statements.selectAll) &&
      Prepare(probe.db,
              "INSERT INTO kv(key, value) VALUES(?1, ?2) "
              "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
              statements.upsert) &&
      Prepare(probe.db, "DELETE FROM kv WHERE key = ?1", statements.remove) &&
      Prepare(probe.db, "BEGIN IMMEDIATE", statements.begin) &&
      Prepare(probe.db, "COMMIT", statements.commit) &&
      Prepare(probe.db, "ROLLBACK", statements.rollback);
  // The store owns the handles from here on, so a failed prepare is cleaned up by its Close.
  result.store.reset(new SqliteSaveStore(path, probe.db, statements));
  if (!prepared) {
    const std::string error = sqlite3_errmsg(probe.db);
    result.store.reset();
    return Failure(fmt::format("save: cannot open {}: {}", shown, error));
  }
  return Report(std::move(result));
}

SqliteSaveStore::SqliteSaveStore(fs::path path, sqlite3* db, Statements statements)
    : path_(std::move(path)), db_(db), statements_(statements) {}

SqliteSaveStore::~SqliteSaveStore() { Close(); }

void SqliteSaveStore::Close() {
  if (!db_) return;
  SaveStore::Close();
  for (sqlite3_stmt* stmt : {statements_.select, statements_.selectAll, statements_.upsert,
                             statements_.remove, statements_.begin, statements_.commit,
                             statements_.rollback}) {
    sqlite3_finalize(stmt);
  }
  statements_ = {};
  sqlite3_close(db_);
  db_ = nullptr;
}

std::optional<int32_t> SqliteSaveStore::ReadCommitted(std::string_view key) const {
  if (!db_) return std::nullopt;
  sqlite3_stmt* stmt = statements_.select;
  sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  std::optional<int32_t> value;
  const int code = sqlite3_step(stmt);
  if (code == SQLITE_ROW) {
    value = sqlite3_column_int(stmt, 0);
  } else if (code != SQLITE_DONE) {
    ReportError("reading a value");
  }
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return value;
}

SaveStore::Entries SqliteSaveStore::ReadAllCommitted() const {
  Entries entries;
  if (!db_) return entries;
  sqlite3_stmt* stmt = statements_.selectAll;
  int code;
  while ((code = sqlite3_step(stmt)) == SQLITE_ROW) {
    entries.insert_or_assign(ColumnText(stmt, 0), sqlite3_column_int(stmt, 1));
  }
  if (code != SQLITE_DONE) ReportError("reading the values");
  sqlite3_reset(stmt);
  return entries;
}

bool SqliteSaveStore::WriteCommitted(const Changes& changes) {
  if (!db_) {
    ReportError("storing values after the save was closed");
    return false;
  }
  if (!ApplyInTransaction(changes)) return false;
  reportedError_ = false;
  return true;
}

bool SqliteSaveStore::ApplyInTransaction(const Changes& changes) {
  const auto run = [this](sqlite3_stmt* stmt) {
    const bool done = sqlite3_step(stmt) == SQLITE_DONE;
    if (!done) ReportError("storing this frame's values");
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return done;
  };
  if (!run(statements_.begin)) return false;
  for (const auto& [key, value] : changes) {
    sqlite3_stmt* stmt = value ? statements_.upsert : statements_.remove;
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (value) sqlite3_bind_int(stmt, 2, *value);
    if (!run(stmt)) {
      run(statements_.rollback);
      return false;
    }
  }
  if (run(statements_.commit)) return true;
  // A failed COMMIT can leave the transaction open; end it so the next frame starts clean.
  if (!sqlite3_get_autocommit(db_)) run(statements_.rollback);
  return false;
}

void SqliteSaveStore::ReportError(std::string_view what) const {
  if (reportedError_) return;
  reportedError_ = true;
  std::fprintf(stderr, "save: %.*s in %s failed: %s (will retry every frame)\n",
               static_cast<int>(what.size()), what.data(), path_.c_str(),
               db_ ? sqlite3_errmsg(db_) : "the save is closed");
}

fs::path DefaultSavePath() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // Relative values are to be ignored, so the save does not move with the working directory.
  if (dataHome && *dataHome && fs::path(dataHome).is_absolute()) {
    return fs::path(dataHome) / "qor" / "save.db";
  }
  const char* home = std::getenv("HOME");
  if (home && *home && fs::path(home).is_absolute()) return fs::path(home) / ".local" / "share" / "qor" / "save.db";
  // No usable HOME (a service, a stripped environment): the account's own home folder.
  if (const passwd* account = getpwuid(getuid()); account && account->pw_dir && fs::path(account->pw_dir).is_absolute())
    return fs::path(account->pw_dir) / ".local" / "share" / "qor" / "save.db";
  return fs::path("qor") / "save.db";
}

}  // namespace qor::engine
