// The file store's own promises: one store holds a save at a time, files that are not saves (or
// that hold code) are set aside (never destroyed) and a clean save starts, a location that cannot
// hold a save fails as a value, stored values read as what they are, and a disk that refuses a
// commit loses nothing.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/env_value.h"
#include "platform/failing_disk.h"
#include "platform/raw_sqlite.h"
#include "platform/sqlite_save_store.h"
#include "platform/temp_dir.h"
#include "platform/file_bytes.h"

namespace qor::engine {
namespace {

namespace fs = std::filesystem;
using Outcome = SqliteSaveStore::OpenOutcome;

using testing::ReadBytes;

// Replaces the whole file: trunc drops any old content and binary mode keeps bytes as given. The
// stream is a temporary, so it is flushed and closed when the statement ends, and the file can be
// opened or read on the next line.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Hands the store to the caller, so a call used as a temporary, such as OpenOk(path)->GetInt(...),
// opens the save, reads it and closes it again within one statement. A caller that keeps the
// pointer must let go of it before the same path is opened again, or that open answers InUse.
std::unique_ptr<SqliteSaveStore> OpenOk(const fs::path& path) {
  auto opened = SqliteSaveStore::Open(path);
  EXPECT_EQ(opened.outcome, Outcome::Ok) << opened.message;
  return std::move(opened.store);
}

// A real save of this game holding `count` values, closed so that everything is in the main file.
void MakeSave(const fs::path& path, int count) {
  // There is no CommitFrame here: the values reach the disk when the store is destroyed on return.
  // A count of 0 leaves a save with its table and no rows.
  auto store = OpenOk(path);
  for (int i = 0; i < count; ++i) store->SetInt("Value" + std::to_string(i), i);
}

// Rewrites every occurrence of `from` by `to` (same length) in the file's first page, where the
// schema lives; this is how a test makes a database of a shape this game never writes.
void PatchSchema(const fs::path& path, const std::string& from, const std::string& to) {
  // SQLite records the length and offset of what a page holds, so an edit that changed a length
  // would shift the bytes behind it and damage the file, where a sound database of another shape
  // is wanted.
  ASSERT_EQ(from.size(), to.size());
  std::string bytes = ReadBytes(path);
  const size_t firstPage = std::min<size_t>(bytes.size(), 4096);
  size_t replaced = 0;
  // Matches past the first page are left alone, so row data in later pages keeps its bytes even
  // when it contains the same text.
  for (size_t at = bytes.find(from); at != std::string::npos && at < firstPage; at = bytes.find(from, at + 1)) {
    bytes.replace(at, from.size(), to);
    ++replaced;
  }
  // A patch that matched nothing would leave an ordinary save, and the case built on it would then
  // fail for a misleading reason. The assertion returns before the file is written back.
  ASSERT_GT(replaced, 0u) << "no " << from << " in the schema";
  WriteBytes(path, bytes);
}

// save.db.corrupt-YYYYMMDDTHHMMSSZ, with -N after it when that second was taken already.
bool IsSetAsideName(const std::string& name) {
  const std::string prefix = "save.db.corrupt-";
  // In this pattern d stands for a digit and T and Z for themselves. The pieces join into one
  // string of 16 characters.
  const std::string shape = "dddddddd" "T" "dddddd" "Z";
  // The length test comes first, so the loop below can index the name without running past its
  // end.
  if (name.size() < prefix.size() + shape.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  for (size_t i = 0; i < shape.size(); ++i) {
    const char c = name[prefix.size() + i];
    if (shape[i] == 'd' ? !isDigit(c) : c != shape[i]) return false;
  }
  const std::string rest = name.substr(prefix.size() + shape.size());
  if (rest.empty()) return true;
  // Two characters are the least a suffix can have: "-1" and "-12" pass, while "-" alone and "-1a"
  // do not.
  return rest.size() >= 2 && rest[0] == '-' && std::all_of(rest.begin() + 1, rest.end(), isDigit);
}

TEST(SqliteSaveStoreTest, OneStoreHoldsTheSaveAndASecondIsRefusedAtOnce) {
  test::TempDir dir;
  const fs::path path = dir / "save.db";
  auto first = OpenOk(path);
  first->SetInt("Coins", 30);
  first->CommitFrame();

  // The second open comes from the same process and while the first store is alive, so the refusal
  // has to work between two stores of one program as well.
  auto second = SqliteSaveStore::Open(path);
  EXPECT_EQ(second.outcome, Outcome::InUse) << second.message;
  EXPECT_FALSE(second.store);
  EXPECT_NE(second.message.find(path.string()), std::string::npos) << second.message;
  EXPECT_NE(second.message.find("in use"), std::string::npos) << second.message;

  // The first goes on untouched, and nobody else can write behind its back.
  first->SetInt("Coins", 31);
  first->CommitFrame();
  EXPECT_FALSE(first->HasPendingChanges());
  // RunSql returns the error text, and an empty string when the statement ran. Text here therefore
  // means that the outside write was refused.
  EXPECT_FALSE(test::RunSql(path, "UPDATE kv SET value = 0").empty()) << "another program wrote into a held save";
  EXPECT_FALSE(fs::exists(dir / "save.db-shm")) << "the lock lives in the process, not in a shared file";
  // The first store must be gone before the path is opened again, since it holds the save for as
  // long as it is open.
  first.reset();
  EXPECT_EQ(OpenOk(path)->GetInt("Coins", -1), 31);
}

TEST(SqliteSaveStoreTest, AFileAnotherProgramHoldsIsRefusedAtOnceAndLeftAlone) {
  test::TempDir dir;
  const fs::path path = dir / "save.db";
  MakeSave(path, 3);
  {
    // The holder lives in its own block, so its lock is gone when the last line of the test opens
    // the save.
    test::LockHolder other(path);
    ASSERT_TRUE(other.Held()) << other.Error();
    auto opened = SqliteSaveStore::Open(path);
    EXPECT_EQ(opened.outcome, Outcome::InUse) << opened.message;
    EXPECT_NE(opened.message.find(path.string()), std::string::npos) << opened.message;
  }
  // A locked file must be told apart from a damaged one: treating the failed open as damage would
  // move a good save away from the program that is using it.
  for (const auto& entry : fs::directory_iterator(dir.Path()))
    EXPECT_EQ(entry.path().string().find(".corrupt-"), std::string::npos) << "a held save was set aside";
  EXPECT_EQ(OpenOk(path)->All().size(), 3u);
}

TEST(SqliteSaveStoreTest, DestructionCommitsThePendingFrame) {
  test::TempDir dir;
  // The temporary store is destroyed at the end of this line without a CommitFrame, so the value
  // can get to the disk only through the destructor.
  OpenOk(dir / "save.db")->SetInt("Coins", 8);
  EXPECT_EQ(OpenOk(dir / "save.db")->GetInt("Coins", -1), 8);
}

TEST(SqliteSaveStoreTest, CreatesMissingFolders) {
  test::TempDir dir;
  const fs::path path = dir / "a" / "b" / "c" / "save.db";
  // Folders are made on request only. Without createFolders a missing parent folder makes the open
  // fail, which ASaveMustBeAFileOrANewNameInAWritableFolder checks.
  auto opened = SqliteSaveStore::Open(path, {.createFolders = true});
  ASSERT_EQ(opened.outcome, Outcome::Ok) << opened.message;
  opened.store->SetInt("Coins", 1);
  opened.store.reset();
  EXPECT_TRUE(fs::is_regular_file(path));
}

TEST(SqliteSaveStoreTest, WritesAfterCloseAreNotLostSilently) {
  test::TempDir dir;
  auto store = OpenOk(dir / "save.db");
  // After Close there is no database to write to, so the commit below has to leave the value in
  // the buffer and go on reporting it as pending.
  store->Close();
  store->SetInt("Coins", 5);
  store->CommitFrame();
  // Still readable from the frame buffer, and still waiting for a store that can take it.
  EXPECT_EQ(store->GetInt("Coins", -1), 5);
  EXPECT_TRUE(store->HasPendingChanges());
}

// One way to spoil a save. The function gets a path in a fresh, empty folder and must leave a file
// there; the loop below then opens it and expects it to be set aside.
struct BadFileCase {
  const char* name;
  std::function<void(const fs::path&)> make;
  const char* reason;  // part of the message that says why; empty when any reason will do
};

TEST(SqliteSaveStoreTest, FilesThatAreNotSavesAreSetAsideAndACleanSaveStarts) {
  // The cases fall into three groups: files that are no database, sound databases whose schema or
  // version is not this store's, and saves with missing or overwritten bytes. The middle group
  // matters because SQLite itself opens such files without complaint, so the store has to inspect
  // the schema.
  const std::vector<BadFileCase> cases = {
      {"garbage bytes",
       [](const fs::path& p) {
         std::string bytes(8192, '\0');
         // A fixed formula gives the same bytes on each run. Byte 0 is 0 and byte 1 is 0xBB
         // (2654435761 >> 13 is 324027, whose low byte is 187), so the file does not begin with
         // the text "SQLite format 3" that marks a database.
         for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
         WriteBytes(p, bytes);
       },
       "not a database"},
      {"short text file", [](const fs::path& p) { WriteBytes(p, "coins=12\nlevel=3\n"); }, "not a database"},
      {"another program's database",
       [](const fs::path& p) {
         MakeSave(p, 3);
         // The name is replaced wherever it stands in the schema, so the table's entry and its
         // CREATE statement still agree. The result is a readable database that has no kv table.
         PatchSchema(p, "kv", "zz");
       },
       "another program"},
      {"a kv table of another shape",
       [](const fs::path& p) {
         MakeSave(p, 3);
         // Table name, column count and types stay as they were and one column name differs, so a
         // check for the table's name alone would let this file through.
         PatchSchema(p, "value INTEGER NOT NULL", "worth INTEGER NOT NULL");
       },
       "another program"},
      {"a kv table keyed by blobs",
       [](const fs::path& p) {
         MakeSave(p, 3);
         // Here the names all match and the declared type of the key is the one difference, so the
         // check has to compare column types too.
         PatchSchema(p, "key TEXT", "key BLOB");
       },
       "another program"},
      {"a trigger that wipes the progress",
       [](const fs::path& p) {
         MakeSave(p, 3);
         // The trigger would fire on an update of kv made by the game itself and empty the table.
         // The expected reason gives the kind and name of the object found.
         ASSERT_EQ(test::RunSql(p, "CREATE TRIGGER wipe AFTER UPDATE ON kv BEGIN DELETE FROM kv; END;"), "");
       },
       "trigger (wipe)"},
      {"a trigger that never ends",
       [](const fs::path& p) {
         MakeSave(p, 3);
         // The recursive query has no end condition, so the first insert into kv would not return.
         // A store that wrote a row before inspecting the schema would hang this test.
         ASSERT_EQ(test::RunSql(p, "CREATE TRIGGER spin BEFORE INSERT ON kv BEGIN SELECT count(*) FROM (WITH RECURSIVE "
                                   "n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i FROM n); END;"),
                   "");
       },
       "trigger (spin)"},
      {"a view",
       [](const fs::path& p) {
         MakeSave(p, 3);
         ASSERT_EQ(test::RunSql(p, "CREATE VIEW coins AS SELECT value FROM kv WHERE key = 'Coins'"), "");
       },
       "view (coins)"},
      {"a table beside ours",
       [](const fs::path& p) {
         MakeSave(p, 3);
         // A plain table runs no code, yet it is refused as well: the rule is that the schema
         // holds what the store made, not that it holds nothing harmful.
         ASSERT_EQ(test::RunSql(p, "CREATE TABLE extra(x)"), "");
       },
       "table (extra)"},
      {"an index on our table",
       [](const fs::path& p) {
         MakeSave(p, 3);
         ASSERT_EQ(test::RunSql(p, "CREATE INDEX by_value ON kv(value)"), "");
       },
       "index (by_value)"},
      {"newer save format",
       [](const fs::path& p) {
         MakeSave(p, 3);
         std::string bytes = ReadBytes(p);
         // Byte 63 is the lowest of the four, so setting it to 2 raises the version while the
         // tables stay as this store wrote them. The version number alone must cause the refusal.
         bytes[63] = 2;  // user_version: big-endian 32 bits at offset 60 of the header
         WriteBytes(p, bytes);
       },
       "newer version"},
      {"truncated",
       [](const fs::path& p) {
         // With 3000 rows the file spans many pages. Cutting it in half keeps the header and
         // schema on page one readable, while pages that the header counts are gone.
         MakeSave(p, 3000);
         fs::resize_file(p, fs::file_size(p) / 2);
       },
       ""},
      {"header cut short",
       [](const fs::path& p) {
         MakeSave(p, 3);
         // A SQLite header is 100 bytes long, so 50 bytes cannot hold one, although the marker
         // text at the start is still there.
         fs::resize_file(p, 50);
       },
       ""},
      {"damaged page",
       [](const fs::path& p) {
         MakeSave(p, 3000);
         std::string bytes = ReadBytes(p);
         // This overwrites the fourth page, bytes 12288 to 16383, and leaves the header and schema
         // intact. The damage shows only to a check that reads beyond the first page.
         for (size_t i = 4096 * 3; i < 4096 * 4 && i < bytes.size(); ++i) bytes[i] = '\xA5';
         WriteBytes(p, bytes);
       },
       ""},
  };
  for (const BadFileCase& badFile : cases) {
    SCOPED_TRACE(badFile.name);
    test::TempDir dir;
    const fs::path path = dir / "save.db";
    badFile.make(path);
    // Read after the file is made and before the store sees it, so the comparison below also
    // catches a store that alters a file while examining it.
    const std::string original = ReadBytes(path);

    auto opened = SqliteSaveStore::Open(path);
    ASSERT_EQ(opened.outcome, Outcome::SetAside) << opened.message;
    ASSERT_TRUE(opened.store);
    EXPECT_NE(opened.message.find(path.string()), std::string::npos) << opened.message;
    // Searching for an empty string finds it at position 0, so the cases with an empty reason pass
    // whatever the message says.
    EXPECT_NE(opened.message.find(badFile.reason), std::string::npos) << opened.message;
    EXPECT_TRUE(IsSetAsideName(opened.setAsidePath.filename().string())) << opened.setAsidePath;
    EXPECT_EQ(opened.setAsidePath.parent_path(), dir.Path());
    EXPECT_EQ(ReadBytes(opened.setAsidePath), original) << "the player's file must be kept as it was";

    EXPECT_TRUE(opened.store->All().empty());
    opened.store->SetInt("Coins", 12);
    // The new save has to be closed before the path is opened again. The second open must answer
    // Ok, which shows that the replacement is a proper save and is not set aside in its turn.
    opened.store.reset();
    auto reopened = SqliteSaveStore::Open(path);
    EXPECT_EQ(reopened.outcome, Outcome::Ok) << reopened.message;
    ASSERT_TRUE(reopened.store);
    EXPECT_EQ(reopened.store->GetInt("Coins", -1), 12);
  }
}

TEST(SqliteSaveStoreTest, FilesThatAreSavesOrNothingAreKept) {
  // These are the counterparts of the set-aside cases: each must open with Ok, an empty message
  // and no .corrupt- file. SQLite takes a file of zero bytes for an empty database, so an empty
  // file counts as a new save.
  const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> cases = {
      {"no file", [](const fs::path&) {}},
      {"empty file", [](const fs::path& p) { WriteBytes(p, ""); }},
      {"a save", [](const fs::path& p) { MakeSave(p, 2); }},
      // SQLite's own statistics table is the store's, not code someone put there.
      {"a save SQLite has analysed",
       [](const fs::path& p) {
         MakeSave(p, 2);
         ASSERT_EQ(test::RunSql(p, "ANALYZE"), "");
         // Confirms that ANALYZE really left its statistics table behind; without it this case
         // would be the same as the plain save above. The table has to be exempt from the rule
         // against extra tables.
         ASSERT_EQ(test::QueryText(p, "SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_stat1'"), "1");
       }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    test::TempDir dir;
    make(dir / "save.db");
    auto opened = SqliteSaveStore::Open(dir / "save.db");
    EXPECT_EQ(opened.outcome, Outcome::Ok) << opened.message;
    EXPECT_TRUE(opened.message.empty());
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
      EXPECT_EQ(entry.path().string().find(".corrupt-"), std::string::npos) << entry.path();
    }
  }
}

TEST(SqliteSaveStoreTest, WalCompanionsGoAsideWithTheirFile) {
  test::TempDir dir;
  const fs::path path = dir / "save.db";
  const std::string garbage(4096, 'x');
  WriteBytes(path, garbage);
  // SQLite finds a log by the name of its main file, so the companions must take the new name
  // along with it. Left behind, they would lie beside the fresh save and bear its name.
  WriteBytes(dir / "save.db-wal", "old wal");
  WriteBytes(dir / "save.db-shm", "old shm");

  auto opened = SqliteSaveStore::Open(path);
  ASSERT_EQ(opened.outcome, Outcome::SetAside) << opened.message;
  EXPECT_EQ(ReadBytes(opened.setAsidePath), garbage);
  // The WAL may hold the player's last frames, so it goes along untouched; the shared-memory
  // index is rebuilt by whoever opens the file, so only its presence counts.
  fs::path asideWal = opened.setAsidePath;
  // The += operator adds text to the last part of the path, where / would start a new component
  // below it.
  asideWal += "-wal";
  fs::path asideShm = opened.setAsidePath;
  asideShm += "-shm";
  EXPECT_EQ(ReadBytes(asideWal), "old wal");
  EXPECT_TRUE(fs::exists(asideShm));
  opened.store->SetInt("Coins", 3);
  opened.store.reset();
  // The entry list is compared as a whole, so anything leaking from the old log into the new save
  // would show up here.
  EXPECT_EQ(OpenOk(path)->All(), (SaveStore::Entries{{"Coins", 3}}));
}

TEST(SqliteSaveStoreTest, TwoSetAsidesInOneSecondKeepBothFiles) {
  test::TempDir dir;
  const fs::path path = dir / "save.db";
  WriteBytes(path, std::string(4096, 'a'));
  // The result of Open is a temporary, and its store closes at the end of the line. The next
  // WriteBytes therefore overwrites a closed clean save with a second bad file.
  const fs::path first = SqliteSaveStore::Open(path).setAsidePath;
  WriteBytes(path, std::string(4096, 'b'));
  const fs::path second = SqliteSaveStore::Open(path).setAsidePath;
  ASSERT_TRUE(IsSetAsideName(first.filename().string())) << first;
  ASSERT_TRUE(IsSetAsideName(second.filename().string())) << second;
  // When both opens fall in one second, the second name needs its -N suffix. When the clock ticks
  // over between them, the stamps differ already, so the check holds either way.
  EXPECT_NE(first, second);
  EXPECT_EQ(ReadBytes(first), std::string(4096, 'a'));
  EXPECT_EQ(ReadBytes(second), std::string(4096, 'b'));
}

TEST(SqliteSaveStoreTest, LocationsThatCannotHoldASaveFailAsAValue) {
  test::TempDir dir;
  WriteBytes(dir / "file", "not a folder");
  fs::create_directory(dir / "folder");
  const std::vector<std::pair<const char*, fs::path>> cases = {
      {"parent is a regular file", dir / "file" / "save.db"},
      {"an ancestor is a regular file", dir / "file" / "deeper" / "save.db"},
      {"the path is a folder", dir / "folder"},
  };
  for (const auto& [name, path] : cases) {
    SCOPED_TRACE(name);
    // The outcome must be Failed and not SetAside: what stands in the way here is a folder, or a
    // file that is somebody's parent path, and moving it would not be the store's business.
    auto opened = SqliteSaveStore::Open(path);
    EXPECT_EQ(opened.outcome, Outcome::Failed);
    EXPECT_FALSE(opened.store);
    EXPECT_NE(opened.message.find(path.string()), std::string::npos) << opened.message;
  }
  EXPECT_TRUE(fs::is_directory(dir / "folder")) << "a folder is never set aside";
  EXPECT_EQ(ReadBytes(dir / "file"), "not a folder");
}

TEST(SqliteSaveStoreTest, WriteProtectedLocationsFailAsAValue) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes through write protection";
  test::TempDir dir;
  fs::create_directory(dir / "locked");
  // Read and execute permission let the folder be entered and listed, but no new file can be made
  // in it.
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  MakeSave(dir / "kept.db", 2);
  // The save is written first and then made read-only. It is intact and readable, so it must be
  // refused and not taken for a damaged file.
  fs::permissions(dir / "kept.db", fs::perms::owner_read);
  for (const fs::path& path : {dir / "locked" / "save.db", dir / "kept.db"}) {
    auto opened = SqliteSaveStore::Open(path);
    EXPECT_EQ(opened.outcome, Outcome::Failed) << path;
    EXPECT_NE(opened.message.find(path.string()), std::string::npos) << opened.message;
  }
  // Deleting an entry needs write permission on its folder, so the permission is given back before
  // the temporary folder is cleared away.
  fs::permissions(dir / "locked", fs::perms::owner_all);
}

TEST(SqliteSaveStoreTest, ASaveOfTheCurrentReleaseOpensUnchanged) {
  test::TempDir dir;
  const fs::path path = dir / "save.db";
  // The test works on a copy, so the stored fixture keeps its bytes even if opening a save should
  // change them.
  fs::copy_file(fs::path(QOR_TEST_FIXTURES) / "save" / "release-0.1.0.db", path);
  const std::string before = ReadBytes(path);
  {
    auto opened = SqliteSaveStore::Open(path);
    ASSERT_EQ(opened.outcome, Outcome::Ok) << opened.message;
    EXPECT_EQ(opened.message, "");
    const SaveStore::Entries expected = {
        {"ArcherCount", 2},   {"ArcherLevel", 1},     {"ArchersBought", 2},  {"Coins", 83},
        {"CompletedLevels", 2}, {"StageSetIndex", 1}, {"TutorialDone", 1},   {"WarriorCount", 4},
        {"WarriorLevel", 2},  {"WarriorsBought", 2},  {"WinsInSet", 0},
    };
    EXPECT_EQ(opened.store->All(), expected);
  }
  // Compared after the block has closed the store, so the byte check covers the open, the reads
  // and the close together.
  EXPECT_EQ(ReadBytes(path), before) << "opening and closing a save changed its bytes";
  EXPECT_FALSE(fs::exists(dir / "save.db-wal"));
}

TEST(SqliteSaveStoreTest, ASaveMustBeAFileOrANewNameInAWritableFolder) {
  test::TempDir dir;
  fs::create_directory(dir / "folder");
  // Opening a FIFO for reading normally waits for a writer, so the store has to recognise the file
  // type before it opens the path; otherwise this test would hang.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (dir / "socket").string();
  // sun_path is a fixed array. The strict comparison leaves room for the terminating zero that
  // strcpy writes.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  // Binding is what creates the socket's entry in the folder; the socket call alone leaves nothing
  // on the disk.
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  fs::create_directory_symlink(dir / "folder", dir / "link-to-folder");
  fs::create_symlink(dir / "gone.db", dir / "link-to-nothing");

  struct Case {
    const char* name;
    fs::path path;
    const char* says;
  };
  const std::vector<Case> refused = {
      {"a folder", dir / "folder", "it is a folder"},
      {"the null device", "/dev/null", "it is a character device"},
      {"a FIFO", dir / "fifo", "it is a FIFO"},
      {"a socket", dir / "socket", "it is a socket"},
      {"a link to a folder", dir / "link-to-folder", "it is a link to a folder"},
      {"a link to nothing", dir / "link-to-nothing", "it is a link to nothing"},
      {"a new name in a missing folder", dir / "missing" / "save.db", "does not exist"},
  };
  std::vector<fs::path> before;
  for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) before.push_back(entry.path());
  // Directory iteration has no promised order, so both listings are sorted before they are
  // compared.
  std::sort(before.begin(), before.end());
  // Beside the null device only a companion that appears counts (another program may have left one).
  const std::vector<const char*> companions = {"/dev/null-journal", "/dev/null-wal", "/dev/null-shm"};
  std::vector<bool> companionsBefore;
  for (const char* companion : companions) companionsBefore.push_back(fs::exists(companion));
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    auto opened = SqliteSaveStore::Open(c.path);
    EXPECT_EQ(opened.outcome, Outcome::Failed);
    EXPECT_FALSE(opened.store);
    EXPECT_NE(opened.message.find(c.path.string()), std::string::npos) << opened.message;
    EXPECT_NE(opened.message.find(c.says), std::string::npos) << opened.message;
  }
  std::vector<fs::path> after;
  for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) after.push_back(entry.path());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before) << "something was created beside a refused path";
  for (size_t i = 0; i < companions.size(); ++i)
    EXPECT_TRUE(companionsBefore[i] || !fs::exists(companions[i])) << companions[i] << " was made";
  close(sock);

  // A link to a save is the save, and a new name in a folder that exists starts one.
  MakeSave(dir / "real.db", 2);
  fs::create_symlink(dir / "real.db", dir / "link.db");
  for (const fs::path& path : {dir / "link.db", dir / "new.db"}) {
    SCOPED_TRACE(path.string());
    auto opened = SqliteSaveStore::Open(path);
    ASSERT_EQ(opened.outcome, Outcome::Ok) << opened.message;
    // The store is destroyed at the end of each round, which commits this value. The checks below
    // then read it from the files.
    opened.store->SetInt("Reached", 1);
  }
  // The link must still be a link: a store that replaced the name with a new file would cut it off
  // from real.db, and the next check would read 0.
  EXPECT_TRUE(fs::is_symlink(dir / "link.db"));
  EXPECT_EQ(OpenOk(dir / "real.db")->GetInt("Reached", 0), 1);
  EXPECT_EQ(OpenOk(dir / "new.db")->GetInt("Reached", 0), 1);
}

TEST(SqliteSaveStoreTest, StoredValuesReadAsWhatTheyAre) {
  struct Case {
    const char* key;
    const char* stored;  // as SQL
    int32_t defaultValue, reads;
    const char* reported;  // what the message names as the value; empty when there is no message
    bool listed;           // in All()
  };
  // Integers outside 32 bits are clamped, not cut down. Wrapped is 2^32 + 5, which would come out
  // as 5 if its upper bits were dropped, but has to read as INT32_MAX. The default of 7 differs
  // from each clamped result, so a fallback to the default would be noticed. Values that are not
  // integers do read as the default.
  const std::vector<Case> cases = {
      {"Highest", "2147483647", 7, INT32_MAX, "", true},
      {"Lowest", "-2147483648", 7, INT32_MIN, "", true},
      {"JustAbove", "2147483648", 7, INT32_MAX, "2147483648", true},
      {"JustBelow", "-2147483649", 7, INT32_MIN, "-2147483649", true},
      {"Wrapped", "4294967301", 7, INT32_MAX, "4294967301", true},
      {"Largest", "9223372036854775807", 7, INT32_MAX, "9223372036854775807", true},
      {"Digits", "'12'", 2, 12, "", true},  // the column's integer affinity stores it as a number
      {"Word", "'many'", 2, 2, "the text \"many\"", false},
      {"Escaped", "'a' || char(27) || '[2J'", 2, 2, "the text \"a\\x1b[2J\"", false},
      {"Real", "2.5", 2, 2, "the real number 2.5", false},
      {"Blob", "x'00ff'", 3, 3, "a blob of 2 bytes", false},
  };
  test::TempDir dir;
  const fs::path path = dir / "save.db";
  MakeSave(path, 0);
  for (const Case& c : cases)
    ASSERT_EQ(test::RunSql(path, fmt::format("INSERT INTO kv VALUES('{}', {})", c.key, c.stored)), "") << c.key;

  {
    auto store = OpenOk(path);
    ::testing::internal::CaptureStderr();
    // The second round reads the same keys again, so that the check for a repeated report below
    // has something to catch.
    for (int round = 0; round < 2; ++round)
      for (const Case& c : cases) {
        // Has answers for the row and not for its value: it is true for text, reals and blobs as
        // well, although All() leaves those out.
        EXPECT_TRUE(store->Has(c.key)) << c.key;
        EXPECT_EQ(store->GetInt(c.key, c.defaultValue), c.reads) << c.key;
      }
    // Capture stops before All() is called, so the reports counted below come from Has and GetInt.
    const std::string said = ::testing::internal::GetCapturedStderr();
    const SaveStore::Entries all = store->All();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.key);
      EXPECT_EQ(all.contains(c.key), c.listed);
      const std::string name = std::string(c.key) + " holds";
      const size_t at = said.find(name);
      if (*c.reported == '\0') {
        EXPECT_EQ(at, std::string::npos) << said;
        continue;
      }
      ASSERT_NE(at, std::string::npos) << said;
      EXPECT_EQ(said.find(name, at + 1), std::string::npos) << "reported twice:\n" << said;
      // Takes the text from the key to the end of its line. The line must contain both the stored
      // value and the one the game gets, for JustAbove 2147483648 and 2147483647.
      const std::string line = said.substr(at, said.find('\n', at) - at);
      EXPECT_NE(line.find(c.reported), std::string::npos) << line;
      EXPECT_NE(line.find(std::to_string(c.reads)), std::string::npos) << line;
    }
    // Committed when the store closes at the end of the block. Writing the key replaces the text
    // in that row, while the other odd rows must stay as they were.
    store->SetInt("Word", 4);
  }
  // Reading left every row as it was; the key the game wrote holds the game's value.
  EXPECT_EQ(test::QueryText(path, "SELECT typeof(value) || ':' || value FROM kv WHERE key = 'Real'"), "real:2.5");
  // The clamp applies to reading only: the game saw 2147483647 for this key, and the row still
  // holds the larger number.
  EXPECT_EQ(test::QueryText(path, "SELECT value FROM kv WHERE key = 'JustAbove'"), "2147483648");
  EXPECT_EQ(test::QueryText(path, "SELECT typeof(value) || ':' || value FROM kv WHERE key = 'Word'"), "integer:4");
}

// An SQLite result code for the failing disk to answer with, and a piece of the text that
// LastError must then contain.
struct DiskFailure {
  int code;
  const char* says;
};

TEST(SqliteSaveStoreTest, ARefusedCommitKeepsItsValuesAndIsTriedAgainOnceASecond) {
  for (const DiskFailure& failure : {DiskFailure{SQLITE_FULL, "full"}, DiskFailure{SQLITE_IOERR, "I/O error"},
                                     DiskFailure{SQLITE_BUSY, "locked"}}) {
    SCOPED_TRACE(failure.says);
    test::TempDir dir;
    const fs::path path = dir / "save.db";
    test::FailingDisk disk;
    // The store's clock reads this variable, so the test moves time by hand. The commit fails at
    // 100, frames at 100.5 are held back, and the retry at 101.1 fails again. The disk then heals,
    // but a frame at 101.1 still waits, and the one at 102.1 gets through.
    double now = 100;
    {
      auto store = OpenOk(path);
      store->SetClock([&now] { return now; });
      store->SetInt("Coins", 5);
      store->CommitFrame();
      ASSERT_FALSE(store->HasPendingChanges());

      disk.FailWrites(failure.code);
      store->SetInt("Coins", 6);
      store->SetInt("Warriors", 3);
      store->CommitFrame();
      EXPECT_TRUE(store->HasPendingChanges());
      EXPECT_NE(store->LastError().find(failure.says), std::string::npos) << store->LastError();
      EXPECT_NE(store->LastError().find(path.string()), std::string::npos) << store->LastError();
      EXPECT_EQ(store->GetInt("Coins", -1), 6) << "the game reads what it wrote";

      // Frames within the second after a failure do not touch the disk.
      const int writes = disk.WriteCalls();
      now += 0.5;
      // A value set while waiting joins the pending ones, so the later commit stores 7 and the 6
      // from the refused frame does not reach the disk.
      store->SetInt("Coins", 7);
      for (int frame = 0; frame < 30; ++frame) store->CommitFrame();
      EXPECT_EQ(disk.WriteCalls(), writes);
      now += 0.6;
      store->CommitFrame();
      EXPECT_GT(disk.WriteCalls(), writes) << "no retry a second after the failure";
      EXPECT_TRUE(store->HasPendingChanges());

      disk.Heal();
      store->CommitFrame();
      EXPECT_TRUE(store->HasPendingChanges()) << "tried again within the second";
      now += 1.0;
      store->CommitFrame();
      EXPECT_FALSE(store->HasPendingChanges());
      EXPECT_EQ(store->LastError(), "");
    }
    auto reopened = SqliteSaveStore::Open(path);
    ASSERT_EQ(reopened.outcome, Outcome::Ok) << reopened.message;
    // Warriors was set once, in the refused frame, and still arrives together with the newer
    // Coins.
    EXPECT_EQ(reopened.store->All(), (SaveStore::Entries{{"Coins", 7}, {"Warriors", 3}}));
  }
}

TEST(SqliteSaveStoreTest, ClosingOnAFailingDiskKeepsTheLastStoredSaveWhole) {
  test::TempDir dir;
  const fs::path path = dir / "save.db";
  test::FailingDisk disk;
  auto store = OpenOk(path);
  store->SetInt("Coins", 5);
  store->SetInt("Warriors", 2);
  store->CommitFrame();
  disk.FailWrites(SQLITE_FULL);
  store->SetInt("Coins", 9);
  store->Delete("Warriors");
  // Close makes a last attempt to commit, which this disk refuses. It returns all the same and
  // leaves the changes pending and the error readable.
  store->Close();
  EXPECT_TRUE(store->HasPendingChanges()) << "what never reached the disk is known to the caller";
  EXPECT_NE(store->LastError().find("full"), std::string::npos) << store->LastError();
  EXPECT_EQ(store->StoredCommits(), 1u) << "a refused commit is not one to copy out";
  disk.Heal();
  // The old store object still exists, but it is closed, so the path can be opened. A commit goes
  // in whole or not at all: neither the 9 nor the deletion of Warriors is found.
  EXPECT_EQ(OpenOk(path)->All(), (SaveStore::Entries{{"Coins", 5}, {"Warriors", 2}}));
}

TEST(SqliteSaveStoreTest, WhenTheLogFillsTheDiskItIsFoldedAwayAndTheCommitGetsThrough) {
  test::TempDir dir;
  const fs::path path = dir / "save.db";
  MakeSave(path, 3);  // the file has its pages; the log starts empty
  test::FailingDisk disk;
  auto store = OpenOk(path);
  // Each commit appends to the log even though a single key changes, so forty frames build up a
  // log worth folding away.
  for (int frame = 0; frame < 40; ++frame) {
    store->SetInt("Coins", frame);
    store->CommitFrame();
  }
  ASSERT_GT(fs::file_size(dir / "save.db-wal"), 0u);
  disk.LimitTo(disk.Used());  // not one byte more
  store->SetInt("Coins", 1000);
  store->CommitFrame();
  // CommitFrame was called once and no time was allowed to pass, so the refused write, the folding
  // and the new attempt must happen within that one call and not wait for the next second.
  EXPECT_FALSE(store->HasPendingChanges()) << store->LastError();
  store.reset();
  disk.Heal();
  EXPECT_EQ(OpenOk(path)->GetInt("Coins", -1), 1000);
}

TEST(SqliteSaveStoreTest, TheLogStaysSmallAndAClosedSaveIsOneFile) {
  test::TempDir dir;
  const fs::path path = dir / "save.db";
  const fs::path wal = dir / "save.db-wal";
  auto store = OpenOk(path);
  uintmax_t largest = 0;
  // One key changes in each frame and 300 others take turns, so the commits touch various pages
  // and the log would grow steadily if it were not folded back.
  for (int frame = 0; frame < 3000; ++frame) {
    store->SetInt("Coins", frame);
    store->SetInt("Value" + std::to_string(frame % 300), frame);
    store->CommitFrame();
    std::error_code ec;
    if (frame % 25 == 0) largest = std::max(largest, fs::file_size(wal, ec) * !ec);
  }
  constexpr uintmax_t kFrameBytes = 4096 + 24;  // a page and its header in the log
  // The log may go somewhat past the checkpoint threshold, because a checkpoint starts after the
  // commit that crosses it; 16 more pages allow for that. A log cut back to the journal size limit
  // may also keep that size, so the larger of the two is the bound.
  const uintmax_t bound = std::max<uintmax_t>(SqliteSaveStore::kJournalSizeLimitBytes,
                                              (SqliteSaveStore::kWalCheckpointPages + 16) * kFrameBytes);
  // Without this check a log that was never seen would pass the upper bound with a size of 0.
  EXPECT_GT(largest, 0u);
  EXPECT_LE(largest, bound);
  store->Close();
  EXPECT_FALSE(fs::exists(wal)) << "a clean close folds the log away";
  EXPECT_FALSE(fs::exists(dir / "save.db-shm"));
  EXPECT_EQ(OpenOk(path)->GetInt("Coins", -1), 2999);
}

TEST(DefaultSavePathTest, FollowsTheUsersDataFolder) {
  struct Case {
    std::optional<std::string> dataHome, home;
    fs::path expected;
  };
  // An absolute XDG_DATA_HOME wins over HOME. Unset, empty and relative values count as not given,
  // and the path falls back to .local/share under the home folder.
  const std::vector<Case> cases = {
      {"/data", "/home/p", "/data/qor/save.db"},
      {std::nullopt, "/home/p", "/home/p/.local/share/qor/save.db"},
      {"", "/home/p", "/home/p/.local/share/qor/save.db"},
      {"relative/data", "/home/p", "/home/p/.local/share/qor/save.db"},
  };
  for (const Case& c : cases) {
    // Both variables are set for each case, so the result does not depend on the environment the
    // tests are started in.
    test::EnvValue dataHome("XDG_DATA_HOME", c.dataHome);
    test::EnvValue home("HOME", c.home);
    EXPECT_EQ(DefaultSavePath(), c.expected) << c.dataHome.value_or("(unset)");
  }
}

}  // namespace
}  // namespace qor::engine
