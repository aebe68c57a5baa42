// Files written whole or not at all: a write cut short (as by a full disk), a folder that takes
// no new file and a missing folder each give an error naming the file, leave the old content,
// and leave no temporary file behind.

#include "platform/whole_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/temp_dir.h"
#include "platform/file_bytes.h"

namespace qor::engine {
namespace {

namespace fs = std::filesystem;

using testing::ReadBytes;

size_t Entries(const fs::path& folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// While it lives, no file of this process may grow past `bytes`: writes past it fail as on a
// full disk (with the signal that would end the process ignored).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST(WholeFile, WritesTheBytesAndReplacesAnOldFile) {
  test::TempDir dir;
  const fs::path file = dir / "picture.png";
  const std::string first(10000, 'a'), second = "second";
  ASSERT_EQ(WriteWholeFile(file, first), "");
  EXPECT_EQ(ReadBytes(file), first);
  ASSERT_EQ(WriteWholeFile(file, second), "");
  EXPECT_EQ(ReadBytes(file), second);
  EXPECT_EQ(Entries(dir.Path()), 1u) << "no temporary file is left";
}

TEST(WholeFile, AWriteCutShortLeavesTheOldFileAndSaysSo) {
  test::TempDir dir;
  const fs::path file = dir / "picture.png";
  ASSERT_EQ(WriteWholeFile(file, "old"), "");
  std::string error;
  {
    const FileSizeLimit limit(4096);
    error = WriteWholeFile(file, std::string(100000, 'n'));
  }
  EXPECT_NE(error.find(file.string()), std::string::npos) << error;
  EXPECT_NE(error.find("writing failed"), std::string::npos) << error;
  EXPECT_EQ(ReadBytes(file), "old");
  EXPECT_EQ(Entries(dir.Path()), 1u) << "the cut-short temporary file is removed";
}

TEST(WholeFile, AFolderThatTakesNoFileGivesAnError) {
  test::TempDir dir;
  const fs::path missing = dir / "no" / "such" / "folder" / "picture.png";
  const std::string error = WriteWholeFile(missing, "x");
  EXPECT_NE(error.find(missing.string()), std::string::npos) << error;
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;

  if (geteuid() == 0) GTEST_SKIP() << "root writes through write protection";
  fs::create_directory(dir / "locked");
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  const std::string locked = WriteWholeFile(dir / "locked" / "picture.png", "x");
  fs::permissions(dir / "locked", fs::perms::owner_all);
  EXPECT_NE(locked.find("Permission denied"), std::string::npos) << locked;
  EXPECT_EQ(Entries(dir / "locked"), 0u);
}

}  // namespace
}  // namespace qor::engine
