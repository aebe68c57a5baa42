#include "platform/sqlite_save_store.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/user_folder.h"

namespace qor::engine {
namespace {

namespace fs = std::filesystem;

// The one table this game has ever created, as SQLite keeps its statement in the schema.
constexpr const char* kTableSql = "CREATE TABLE kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL)";
constexpr const char* kCreateSchemaSql =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
    "PRAGMA user_version = 1;"
    "COMMIT;";
static_assert(SqliteSaveStore::kSchemaVersion == 1, "kCreateSchemaSql writes user_version 1");

// What probing a file found.
enum class Probe { Ok, Unreadable, InUse, Failed };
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

int Primary(int code) { return code & 0xff; }

// These are the codes by which SQLite says "this file is not a database I can read", as opposed
// to "I cannot reach or write the file", which must never cause a set-aside.
bool MeansUnreadable(int code) { return Primary(code) == SQLITE_NOTADB || Primary(code) == SQLITE_CORRUPT; }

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

// What the schema holds, against what this game writes: our table (with its automatic index) and
// SQLite's own internal tables.
struct SchemaSurvey {
  int objects = 0;
  bool ourTable = false;    // kv, exactly as we create it
  std::string foreign;      // the first thing this game never creates, in words
};

SchemaSurvey SurveySchema(sqlite3* db, QueryOutcome& outcome) {
  SchemaSurvey survey;
  outcome = Query(db, "SELECT type, name, tbl_name, sql IS NULL, sql FROM sqlite_master", [&](sqlite3_stmt* stmt) {
    ++survey.objects;
    const std::string type = ColumnText(stmt, 0), name = ColumnText(stmt, 1), table = ColumnText(stmt, 2);
    const bool noSql = sqlite3_column_int(stmt, 3) != 0;
    if (type == "table" && name == "kv") {
      survey.ourTable = !noSql && ColumnText(stmt, 4) == kTableSql;
      return;
    }
    if (type == "table" && name.starts_with("sqlite_")) return;
    if (type == "index" && table == "kv" && noSql && name.starts_with("sqlite_autoindex_kv_")) return;
    if (!survey.foreign.empty()) return;
    const char* what = type == "trigger" ? "a trigger"
                       : type == "view"  ? "a view"
                       : type == "table" ? "a table"
                       : type == "index" ? "an index"
                                         : "an entry";
    survey.foreign = fmt::format("it holds {} ({}), which this game never creates", what, name);
  });
  return survey;
}

// Opens the file, takes its lock and decides whether it is a save of ours; read-only checks come
// first so that another program's file is not switched to WAL before we set it aside.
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
  // Closing the last connection normally checkpoints and deletes the WAL; a file we are about to
  // set aside must keep its WAL as it was, since it may hold the player's last frames.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // Whatever a file's schema holds may not call functions with side effects, and the schema
  // cannot be rewritten through SQL.
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);

  // The lock first, before anything is read: in exclusive locking mode the connection keeps the
  // file's lock from its first transaction to its close. No busy timeout: a held file is refused
  // at once, and no commit ever waits for one.
  QueryOutcome outcome = Execute(db, "PRAGMA locking_mode = EXCLUSIVE");
  if (outcome.ok()) outcome = Execute(db, "BEGIN EXCLUSIVE");
  if (outcome.ok()) outcome = Execute(db, "COMMIT");
  if (Primary(outcome.code) == SQLITE_BUSY) {
    return fail(Probe::InUse, "another running game, or another program, holds it (" + outcome.error + ")");
  }
  if (!outcome.ok()) return failWith(outcome);

  std::string checkLine;
  outcome = Query(db, "PRAGMA quick_check", [&](sqlite3_stmt* stmt) {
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

  const SchemaSurvey schema = SurveySchema(db, outcome);
  if (!outcome.ok()) return failWith(outcome);
  const bool fresh = schema.objects == 0;
  if (!fresh) {
    if (!schema.ourTable || version != SqliteSaveStore::kSchemaVersion) {
      return fail(Probe::Unreadable, "it is a database of another program, not a save of this game");
    }
    if (!schema.foreign.empty()) return fail(Probe::Unreadable, schema.foreign + "; a save holds values only");
  }

  outcome = Execute(db, "PRAGMA journal_mode = WAL");
  if (outcome.ok()) outcome = Execute(db, "PRAGMA synchronous = NORMAL");
  if (outcome.ok()) {
    outcome = Execute(db, fmt::format("PRAGMA journal_size_limit = {}", SqliteSaveStore::kJournalSizeLimitBytes).c_str());
  }
  if (outcome.ok()) {
    outcome = Execute(db, fmt::format("PRAGMA wal_autocheckpoint = {}", SqliteSaveStore::kWalCheckpointPages).c_str());
  }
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

// What a thing that is not a regular file is, in words.
const char* KindOf(fs::file_type type) {
  switch (type) {
    case fs::file_type::directory: return "a folder";
    case fs::file_type::character: return "a character device";
    case fs::file_type::block: return "a block device";
    case fs::file_type::fifo: return "a FIFO (named pipe)";
    case fs::file_type::socket: return "a socket";
    default: return "not a regular file";
  }
}

// Why `path` cannot hold a save, or empty: it must be a regular file (a link to one counts) or a
// new name in an existing, writable folder.
std::string CheckLocation(const fs::path& path, bool createFolders) {
  std::error_code ec;
  const fs::file_status own = fs::symlink_status(path, ec);
  if (fs::exists(own)) {
    const bool link = fs::is_symlink(own);
    const fs::file_status target = link ? fs::status(path, ec) : own;
    if (fs::is_regular_file(target)) return {};
    if (link && !fs::exists(target)) return "it is a link to nothing";
    return fmt::format("it is {}{}, not a file", link ? "a link to " : "", KindOf(target.type()));
  }
  if (ec && own.type() != fs::file_type::not_found) return ec.message();

  const fs::path parent = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  if (createFolders) {
    fs::create_directories(parent, ec);
    if (ec) return fmt::format("the folder {} cannot be created ({})", parent.string(), ec.message());
  }
  if (!fs::is_directory(parent, ec)) {
    return fs::exists(parent, ec) ? fmt::format("{} is not a folder", parent.string())
                                  : fmt::format("the folder {} does not exist", parent.string());
  }
  if (access(parent.c_str(), W_OK | X_OK) != 0) {
    return fmt::format("the folder {} is not writable ({})", parent.string(), std::generic_category().message(errno));
  }
  return {};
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

SqliteSaveStore::OpenResult Refusal(SqliteSaveStore::OpenOutcome outcome, std::string message) {
  SqliteSaveStore::OpenResult result;
  result.outcome = outcome;
  result.message = std::move(message);
  // Not written here: whoever could not open the save says so once, beside what it does next.
  return result;
}

SqliteSaveStore::OpenResult InUse(const std::string& shown, const std::string& holder) {
  return Refusal(SqliteSaveStore::OpenOutcome::InUse,
                 fmt::format("save: {} is in use: {}. One game plays on a save at a time; close the other first.",
                             shown, holder));
}

SqliteSaveStore::OpenResult Failure(std::string message) {
  return Refusal(SqliteSaveStore::OpenOutcome::Failed, std::move(message));
}

// A stored value that is not a 32-bit number, quoted for a message: printable ASCII as it is,
// every other byte escaped, long texts cut.
std::string Printable(std::string_view text) {
  constexpr size_t kShownBytes = 40;
  std::string shown;
  for (const char c : text.substr(0, kShownBytes)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\') {
      shown += c;
    } else {
      shown += fmt::format("\\x{:02x}", byte);
    }
  }
  if (text.size() > kShownBytes) shown += "...";
  return shown;
}

SaveStore::StoredValue ReadValue(sqlite3_stmt* stmt, int column) {
  using Kind = SaveStore::StoredValue::Kind;
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: {
      const int64_t value = sqlite3_column_int64(stmt, column);
      if (value < INT32_MIN) return {Kind::OutOfRange, INT32_MIN, std::to_string(value)};
      if (value > INT32_MAX) return {Kind::OutOfRange, INT32_MAX, std::to_string(value)};
      return {Kind::Number, static_cast<int32_t>(value), {}};
    }
    case SQLITE_FLOAT: return {Kind::OtherType, 0, fmt::format("the real number {}", sqlite3_column_double(stmt, column))};
    case SQLITE_TEXT: return {Kind::OtherType, 0, fmt::format("the text \"{}\"", Printable(ColumnText(stmt, column)))};
    case SQLITE_BLOB: return {Kind::OtherType, 0, fmt::format("a blob of {} bytes", sqlite3_column_bytes(stmt, column))};
    default: return {Kind::OtherType, 0, "null"};
  }
}

}  // namespace

SqliteSaveStore::OpenResult SqliteSaveStore::Open(const fs::path& path, OpenOptions options) {
  const std::string shown = path.string();
  if (std::string problem = CheckLocation(path, options.createFolders); !problem.empty()) {
    return Failure(fmt::format("save: cannot keep the save at {}: {}", shown, problem));
  }

  // Before the file is touched: one that another game holds is neither read nor set aside.
  std::string heldBy;
  std::optional<SaveFileLock> fileLock = SaveFileLock::Take(path, heldBy);
  if (!fileLock) {
    return InUse(shown, heldBy);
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
  if (probe.status == Probe::InUse) {
    return InUse(shown, probe.reason);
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
  result.store->fileLock_ = std::move(fileLock);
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
  // Fold the log into the file and cut it to nothing; closing then removes the empty log, so a
  // clean exit leaves the save as one file.
  Execute(db_, "PRAGMA wal_checkpoint(TRUNCATE)");
  sqlite3_close(db_);
  db_ = nullptr;
  fileLock_.reset();
}

std::optional<SaveStore::StoredValue> SqliteSaveStore::ReadCommitted(std::string_view key) const {
  if (!db_) return std::nullopt;
  sqlite3_stmt* stmt = statements_.select;
  sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  std::optional<StoredValue> value;
  const int code = sqlite3_step(stmt);
  if (code == SQLITE_ROW) {
    value = ReadValue(stmt, 0);
  } else if (code != SQLITE_DONE) {
    ReportError(fmt::format("reading {} failed: {}", path_.string(), sqlite3_errmsg(db_)));
  }
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return value;
}

SaveStore::StoredEntries SqliteSaveStore::ReadAllCommitted() const {
  StoredEntries entries;
  if (!db_) return entries;
  sqlite3_stmt* stmt = statements_.selectAll;
  int code;
  while ((code = sqlite3_step(stmt)) == SQLITE_ROW) entries.insert_or_assign(ColumnText(stmt, 0), ReadValue(stmt, 1));
  if (code != SQLITE_DONE) ReportError(fmt::format("reading {} failed: {}", path_.string(), sqlite3_errmsg(db_)));
  sqlite3_reset(stmt);
  return entries;
}

std::optional<std::string> SqliteSaveStore::WriteCommitted(const Changes& changes) {
  if (!db_) {
    ReportError(fmt::format("storing the values in {} failed: the save is closed", path_.string()));
    return fmt::format("{}: the save is closed", path_.string());
  }
  std::optional<WriteFailure> failure = ApplyInTransaction(changes);
  if (failure && Primary(failure->code) == SQLITE_FULL) {
    // The log may be what fills the disk: fold it into the file, cut it, and try once more.
    Execute(db_, "PRAGMA wal_checkpoint(TRUNCATE)");
    failure = ApplyInTransaction(changes);
  }
  if (failure) {
    ReportError(fmt::format("storing the values in {} failed: {}; they are kept and tried again every second",
                            path_.string(), failure->error));
    return fmt::format("{}: {}", path_.string(), failure->error);
  }
  if (reportedError_) std::fprintf(stderr, "save: the values are stored in %s again\n", path_.c_str());
  reportedError_ = false;
  return std::nullopt;
}

std::optional<SqliteSaveStore::WriteFailure> SqliteSaveStore::ApplyInTransaction(const Changes& changes) {
  std::optional<WriteFailure> failure;
  const auto run = [this, &failure](sqlite3_stmt* stmt) {
    const int code = sqlite3_step(stmt);
    const bool done = code == SQLITE_DONE;
    if (!done && !failure) failure = WriteFailure{code, sqlite3_errmsg(db_)};
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return done;
  };
  if (!run(statements_.begin)) return failure;
  for (const auto& [key, value] : changes) {
    sqlite3_stmt* stmt = value ? statements_.upsert : statements_.remove;
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (value) sqlite3_bind_int(stmt, 2, *value);
    if (!run(stmt)) {
      run(statements_.rollback);
      return failure;
    }
  }
  if (run(statements_.commit)) return std::nullopt;
  // A failed COMMIT can leave the transaction open; end it so the next attempt starts clean.
  if (!sqlite3_get_autocommit(db_)) run(statements_.rollback);
  return failure;
}

void SqliteSaveStore::ReportError(const std::string& text) const {
  if (reportedError_) return;
  reportedError_ = true;
  std::fprintf(stderr, "save: %s\n", text.c_str());
}

fs::path DefaultSavePath() {
  if (const fs::path folder = UserFolder("XDG_DATA_HOME", ".local/share"); !folder.empty()) return folder / "save.db";
  // No usable HOME (a service, a stripped environment): the account's own home folder.
  if (const passwd* account = getpwuid(getuid()); account && account->pw_dir && fs::path(account->pw_dir).is_absolute())
    return fs::path(account->pw_dir) / ".local" / "share" / "qor" / "save.db";
  return fs::path("qor") / "save.db";
}

}  // namespace qor::engine
