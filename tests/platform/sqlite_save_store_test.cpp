// The file store's own promises: frames are invisible to other readers until committed, files
// that are not saves are set aside (never destroyed) and a clean save starts, and a location
// that cannot hold a save fails as a value.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/env_value.h"
#include "platform/sqlite_save_store.h"
#include "platform/temp_dir.h"

namespace qor::engine {
namespace {

namespace fs = std::filesystem;
using Outcome = SqliteSaveStore::OpenOutcome;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::unique_ptr<SqliteSaveStore> OpenOk(const fs::path& path) {
  auto opened = SqliteSaveStore::Open(path);
  EXPECT_EQ(opened.outcome, Outcome::Ok) << opened.message;
  return std::move(opened.store);
}

// A real save of this game holding `count` values, closed so that everything is in the main file.
void MakeSave(const fs::path& path, int count) {
  auto store = OpenOk(path);
  for (int i = 0; i < count; ++i) store->SetInt("Value" + std::to_string(i), i);
}

// Rewrites every occurrence of `from` by `to` (same length) in the file's first page, where the
// schema lives; this is how a test makes a database of a shape this game never writes.
void PatchSchema(const fs::path& path, const std::string& from, const std::string& to) {
  ASSERT_EQ(from.size(), to.size());
  std::string bytes = ReadBytes(path);
  const size_t firstPage = std::min<size_t>(bytes.size(), 4096);
  size_t replaced = 0;
  for (size_t at = bytes.find(from); at != std::string::npos && at < firstPage; at = bytes.find(from, at + 1)) {
    bytes.replace(at, from.size(), to);
    ++replaced;
  }
  ASSERT_GT(replaced, 0u) << "no " << from << " in the schema";
  WriteBytes(path, bytes);
}

// save.db.corrupt-YYYYMMDDTHHMMSSZ, with -N after it when that second was taken already.
bool IsSetAsideName(const std::string& name) {
  const std::string prefix = "save.db.corrupt-";
  const std::string shape = "dddddddd" "T" "dddddd" "Z";
  if (name.size() < prefix.size() + shape.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  for (size_t i = 0; i < shape.size(); ++i) {
    const char c = name[prefix.size() + i];
    if (shape[i] == 'd' ? !isDigit(c) : c != shape[i]) return false;
  }
  const std::string rest = name.substr(prefix.size() + shape.size());
  if (rest.empty()) return true;
  return rest.size() >= 2 && rest[0] == '-' && std::all_of(rest.begin() + 1, rest.end(), isDigit);
}

TEST(SqliteSaveStoreTest, PendingFrameIsInvisibleToAnotherReaderUntilCommitted) {
  test::TempDir dir;
  auto writer = OpenOk(dir / "save.db");
  auto reader = OpenOk(dir / "save.db");
  writer->SetInt("Coins", 30);
  writer->SetInt("Warriors", 2);
  EXPECT_EQ(writer->GetInt("Coins", -1), 30);
  EXPECT_FALSE(reader->Has("Coins"));
  writer->CommitFrame();
  EXPECT_EQ(reader->GetInt("Coins", -1), 30);
  EXPECT_EQ(reader->GetInt("Warriors", -1), 2);
}

TEST(SqliteSaveStoreTest, DestructionCommitsThePendingFrame) {
  test::TempDir dir;
  OpenOk(dir / "save.db")->SetInt("Coins", 8);
  EXPECT_EQ(OpenOk(dir / "save.db")->GetInt("Coins", -1), 8);
}

TEST(SqliteSaveStoreTest, CreatesMissingFolders) {
  test::TempDir dir;
  const fs::path path = dir / "a" / "b" / "c" / "save.db";
  OpenOk(path)->SetInt("Coins", 1);
  EXPECT_TRUE(fs::is_regular_file(path));
}

TEST(SqliteSaveStoreTest, WritesAfterCloseAreNotLostSilently) {
  test::TempDir dir;
  auto store = OpenOk(dir / "save.db");
  store->Close();
  store->SetInt("Coins", 5);
  store->CommitFrame();
  // Still readable from the frame buffer, and still waiting for a store that can take it.
  EXPECT_EQ(store->GetInt("Coins", -1), 5);
  EXPECT_TRUE(store->HasPendingChanges());
}

struct BadFileCase {
  const char* name;
  std::function<void(const fs::path&)> make;
  const char* reason;  // part of the message that says why; empty when any reason will do
};

TEST(SqliteSaveStoreTest, FilesThatAreNotSavesAreSetAsideAndACleanSaveStarts) {
  const std::vector<BadFileCase> cases = {
      {"garbage bytes",
       [](const fs::path& p) {
         std::string bytes(8192, '\0');
         for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
         WriteBytes(p, bytes);
       },
       "not a database"},
      {"short text file", [](const fs::path& p) { WriteBytes(p, "coins=12\nlevel=3\n"); }, "not a database"},
      {"another program's database",
       [](const fs::path& p) {
         MakeSave(p, 3);
         PatchSchema(p, "kv", "zz");
       },
       "another program"},
      {"a kv table of another shape",
       [](const fs::path& p) {
         MakeSave(p, 3);
         PatchSchema(p, "value INTEGER NOT NULL", "worth INTEGER NOT NULL");
       },
       "another program"},
      {"a kv table keyed by blobs",
       [](const fs::path& p) {
         MakeSave(p, 3);
         PatchSchema(p, "key TEXT", "key BLOB");
       },
       "another program"},
      {"newer save format",
       [](const fs::path& p) {
         MakeSave(p, 3);
         std::string bytes = ReadBytes(p);
         bytes[63] = 2;  // user_version: big-endian 32 bits at offset 60 of the header
         WriteBytes(p, bytes);
       },
       "newer version"},
      {"truncated",
       [](const fs::path& p) {
         MakeSave(p, 3000);
         fs::resize_file(p, fs::file_size(p) / 2);
       },
       ""},
      {"header cut short",
       [](const fs::path& p) {
         MakeSave(p, 3);
         fs::resize_file(p, 50);
       },
       ""},
      {"damaged page",
       [](const fs::path& p) {
         MakeSave(p, 3000);
         std::string bytes = ReadBytes(p);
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
    const std::string original = ReadBytes(path);

    auto opened = SqliteSaveStore::Open(path);
    ASSERT_EQ(opened.outcome, Outcome::SetAside) << opened.message;
    ASSERT_TRUE(opened.store);
    EXPECT_NE(opened.message.find(path.string()), std::string::npos) << opened.message;
    EXPECT_NE(opened.message.find(badFile.reason), std::string::npos) << opened.message;
    EXPECT_TRUE(IsSetAsideName(opened.setAsidePath.filename().string())) << opened.setAsidePath;
    EXPECT_EQ(opened.setAsidePath.parent_path(), dir.Path());
    EXPECT_EQ(ReadBytes(opened.setAsidePath), original) << "the player's file must be kept as it was";

    EXPECT_TRUE(opened.store->All().empty());
    opened.store->SetInt("Coins", 12);
    opened.store.reset();
    auto reopened = SqliteSaveStore::Open(path);
    EXPECT_EQ(reopened.outcome, Outcome::Ok) << reopened.message;
    ASSERT_TRUE(reopened.store);
    EXPECT_EQ(reopened.store->GetInt("Coins", -1), 12);
  }
}

TEST(SqliteSaveStoreTest, FilesThatAreSavesOrNothingAreKept) {
  const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> cases = {
      {"no file", [](const fs::path&) {}},
      {"empty file", [](const fs::path& p) { WriteBytes(p, ""); }},
      {"a save", [](const fs::path& p) { MakeSave(p, 2); }},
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
  WriteBytes(dir / "save.db-wal", "old wal");
  WriteBytes(dir / "save.db-shm", "old shm");

  auto opened = SqliteSaveStore::Open(path);
  ASSERT_EQ(opened.outcome, Outcome::SetAside) << opened.message;
  EXPECT_EQ(ReadBytes(opened.setAsidePath), garbage);
  // The WAL may hold the player's last frames, so it goes along untouched; the shared-memory
  // index is rebuilt by whoever opens the file, so only its presence counts.
  fs::path asideWal = opened.setAsidePath;
  asideWal += "-wal";
  fs::path asideShm = opened.setAsidePath;
  asideShm += "-shm";
  EXPECT_EQ(ReadBytes(asideWal), "old wal");
  EXPECT_TRUE(fs::exists(asideShm));
  opened.store->SetInt("Coins", 3);
  opened.store.reset();
  EXPECT_EQ(OpenOk(path)->All(), (SaveStore::Entries{{"Coins", 3}}));
}

TEST(SqliteSaveStoreTest, TwoSetAsidesInOneSecondKeepBothFiles) {
  test::TempDir dir;
  const fs::path path = dir / "save.db";
  WriteBytes(path, std::string(4096, 'a'));
  const fs::path first = SqliteSaveStore::Open(path).setAsidePath;
  WriteBytes(path, std::string(4096, 'b'));
  const fs::path second = SqliteSaveStore::Open(path).setAsidePath;
  ASSERT_TRUE(IsSetAsideName(first.filename().string())) << first;
  ASSERT_TRUE(IsSetAsideName(second.filename().string())) << second;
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
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  MakeSave(dir / "kept.db", 2);
  fs::permissions(dir / "kept.db", fs::perms::owner_read);
  for (const fs::path& path : {dir / "locked" / "save.db", dir / "kept.db"}) {
    auto opened = SqliteSaveStore::Open(path);
    EXPECT_EQ(opened.outcome, Outcome::Failed) << path;
    EXPECT_NE(opened.message.find(path.string()), std::string::npos) << opened.message;
  }
  fs::permissions(dir / "locked", fs::perms::owner_all);
}

TEST(DefaultSavePathTest, FollowsTheUsersDataFolder) {
  struct Case {
    std::optional<std::string> dataHome, home;
    fs::path expected;
  };
  const std::vector<Case> cases = {
      {"/data", "/home/p", "/data/qor/save.db"},
      {std::nullopt, "/home/p", "/home/p/.local/share/qor/save.db"},
      {"", "/home/p", "/home/p/.local/share/qor/save.db"},
      {"relative/data", "/home/p", "/home/p/.local/share/qor/save.db"},
  };
  for (const Case& c : cases) {
    test::EnvValue dataHome("XDG_DATA_HOME", c.dataHome);
    test::EnvValue home("HOME", c.home);
    EXPECT_EQ(DefaultSavePath(), c.expected) << c.dataHome.value_or("(unset)");
  }
}

}  // namespace
}  // namespace qor::engine
