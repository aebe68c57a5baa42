// The save as an unlucky or hostile user's runs meet it, through the real executable: a disk that
// refuses the writes, two copies of the game on one save, another program holding the file, and a
// --save that names something other than a file.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/child_process.h"
#include "app/run_qor.h"
#include "platform/raw_sqlite.h"
#include "platform/sqlite_save_store.h"
#include "platform/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kRefusedStart = 1;
constexpr int kProgressNotSaved = 5;
constexpr const char* kNotSaved = "progress not saved: ";

// A save holding no values yet: the game writes its first values as soon as it starts.
void MakeEmptySave(const fs::path& path) {
  auto opened = qor::engine::SqliteSaveStore::Open(path);
  ASSERT_TRUE(opened.store) << opened.message;
}

qor::engine::SaveStore::Entries SaveOf(const fs::path& path) {
  auto opened = qor::engine::SqliteSaveStore::Open(path);
  EXPECT_EQ(opened.outcome, qor::engine::SqliteSaveStore::OpenOutcome::Ok) << opened.message;
  return opened.store ? opened.store->All() : qor::engine::SaveStore::Entries{};
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// A campaign on the save; the time limit turns a run that waits on a lock into a failure.
test::CommandRun Sim(const fs::path& save, int levels) {
  return test::RunQor("sim --quiet --levels " + std::to_string(levels) + " --save " + Quoted(save),
                      "SDL_VIDEODRIVER=offscreen timeout 120");
}

bool HaveXvfb() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

// How each front end is run for these tests, and the environment it needs.
struct FrontEnd {
  const char* name;
  std::string arguments;    // before --save
  std::string environment;  // in front of the executable, as RunQor takes it
  std::string input;        // stdin, for drive
};

// `launcher` runs the executable (empty: directly).
std::vector<FrontEnd> HeadlessFrontEnds(const std::string& launcher) {
  return {
      {"sim", "sim --levels 1 --quiet", "SDL_VIDEODRIVER=offscreen " + launcher, ""},
      {"drive", "drive", "SDL_VIDEODRIVER=offscreen " + launcher,
       R"({"cmd":"key","key":"E"})" "\n" R"({"cmd":"state"})" "\n" R"({"cmd":"quit"})" "\n"},
  };
}
FrontEnd Play(const std::string& launcher) {
  return {"play", "play --frames 60",
          "-u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy timeout 300 xvfb-run -a -s '-screen 0 1080x1920x24' " + launcher, ""};
}

test::CommandRun RunOn(const FrontEnd& end, const fs::path& save, const fs::path& dir) {
  std::string arguments = end.arguments + " --save " + Quoted(save);
  if (!end.input.empty()) {
    const fs::path script = dir / (std::string(end.name) + ".jsonl");
    std::ofstream(script) << end.input;
    arguments += " < " + Quoted(script);
  }
  return test::RunQor(arguments, end.environment);
}

// The last answer of a drive run that holds the save's state.
json LastState(const std::string& output) {
  json state;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] != '{') continue;
    json parsed = json::parse(line, nullptr, false);
    if (parsed.is_object() && parsed.contains("save")) state = std::move(parsed);
  }
  return state;
}

bool AnySetAside(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().string().find(".corrupt-") != std::string::npos) return true;
  return false;
}

// A file size limit makes every write past the first page of a file fail, as a full disk does;
// the signal such a write raises is ignored, so the write fails with an error instead.
constexpr const char* kFailingDisk = "env --ignore-signal=XFSZ prlimit --fsize=4096";

void ExpectProgressNotSaved(const FrontEnd& end) {
  SCOPED_TRACE(end.name);
  qor::test::TempDir dir;
  const fs::path save = dir / "save.db";
  MakeEmptySave(save);
  const test::CommandRun run = RunOn(end, save, dir.Path());
  EXPECT_EQ(run.exitCode, kProgressNotSaved) << run.out;
  EXPECT_NE(run.out.find(kNotSaved + save.string() + ": "), std::string::npos) << run.out;
  if (std::string(end.name) == "drive") {
    // The state said so while the game went on.
    const json state = LastState(run.out);
    ASSERT_TRUE(state.contains("save")) << run.out;
    EXPECT_EQ(state["save"]["pending"], true) << state["save"];
    EXPECT_TRUE(state["save"]["error"].is_string()) << state["save"];
  }
  // Nothing of the failed run reached the file, and it is still a whole save.
  EXPECT_TRUE(SaveOf(save).empty());
  EXPECT_FALSE(AnySetAside(dir.Path())) << run.out;
}

TEST(SaveOnAFailingDisk, TheHeadlessToolsSayProgressNotSavedAndExitFive) {
  for (const FrontEnd& end : HeadlessFrontEnds(kFailingDisk)) ExpectProgressNotSaved(end);
}

// In the PlayCommand suite: the window's libraries keep allocations to the end of the process,
// and the sanitizer run checks that suite without the leak check.
TEST(PlayCommand, OnAFailingDiskItSaysProgressNotSavedAndExitsFive) {
  if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup.sh)";
  ExpectProgressNotSaved(Play(kFailingDisk));
}

// `qor play` on a healthy disk is PlayCommand's own test (play_test.cpp).
TEST(SaveOnAFailingDisk, OnAHealthyDiskTheHeadlessToolsExitZeroAndLeaveTheSaveAsOneFile) {
  for (const FrontEnd& end : HeadlessFrontEnds("")) {
    SCOPED_TRACE(end.name);
    qor::test::TempDir dir;
    const fs::path save = dir / "save.db";
    MakeEmptySave(save);
    const test::CommandRun run = RunOn(end, save, dir.Path());
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(run.out.find(kNotSaved), std::string::npos) << run.out;
    EXPECT_FALSE(SaveOf(save).empty()) << run.out;
    EXPECT_FALSE(fs::exists(dir / "save.db-wal"));
    EXPECT_FALSE(fs::exists(dir / "save.db-shm"));
  }
}

// A small tmpfs of its own, filled up to the last byte, mounted for as long as this lives.
class FullFilesystem {
 public:
  FullFilesystem() {
    if (geteuid() != 0) {
      skip_ = "mounting a tmpfs needs root";
      return;
    }
    fs::create_directory(dir_ / "mnt");
    if (mount("qor-test", (dir_ / "mnt").c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0) {
      skip_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~FullFilesystem() {
    if (mounted_) umount2((dir_ / "mnt").c_str(), MNT_DETACH);
  }
  FullFilesystem(const FullFilesystem&) = delete;
  FullFilesystem& operator=(const FullFilesystem&) = delete;

  const std::string& SkipReason() const { return skip_; }
  fs::path operator/(const char* name) const { return dir_ / "mnt" / name; }

  // Writes a filler file until the filesystem has no byte left.
  void Fill() {
    std::FILE* filler = std::fopen((*this / "filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    std::setvbuf(filler, nullptr, _IONBF, 0);
    const std::vector<char> block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    while (std::fwrite(block.data(), 1, 1, filler) == 1) {
    }
    std::fclose(filler);
  }
  void Empty() { fs::remove(*this / "filler"); }

 private:
  qor::test::TempDir dir_;
  bool mounted_ = false;
  std::string skip_;
};

TEST(SaveOnAFailingDisk, ARealFullFilesystemLosesNothingAndSaysSo) {
  FullFilesystem disk;
  if (!disk.SkipReason().empty()) GTEST_SKIP() << disk.SkipReason();
  const fs::path save = disk / "save.db";

  const test::CommandRun first = Sim(save, 1);
  ASSERT_EQ(first.exitCode, 0) << first.out;
  const auto before = SaveOf(save);
  ASSERT_EQ(before.at("CompletedLevels"), 1) << first.out;

  disk.Fill();
  const test::CommandRun full = Sim(save, 3);
  EXPECT_EQ(full.exitCode, kProgressNotSaved) << full.out;
  EXPECT_NE(full.out.find(kNotSaved), std::string::npos) << full.out;
  EXPECT_NE(full.out.find("full"), std::string::npos) << full.out;
  EXPECT_EQ(SaveOf(save), before) << "the save changed although no commit got through";

  disk.Empty();
  const test::CommandRun again = Sim(save, 1);
  EXPECT_EQ(again.exitCode, 0) << again.out;
  EXPECT_EQ(SaveOf(save).at("CompletedLevels"), 2);
  EXPECT_FALSE(fs::exists(disk / "save.db-wal"));
}

// One `qor drive` on a save, answering one command at a time.
class Driver {
 public:
  explicit Driver(const fs::path& save) : child_({QOR_EXE, "drive", "--save", save.string()}) {}
  std::optional<json> Ask(const std::string& line) {
    if (!child_.Write(line + "\n")) return std::nullopt;
    const auto answer = child_.ReadLine();
    if (!answer) return std::nullopt;
    json parsed = json::parse(*answer, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
  }
  bool Ok(const std::string& line) {
    const auto answer = Ask(line);
    return answer && answer->value("ok", false);
  }
  int Quit() {
    Ask(R"({"cmd":"quit"})");
    return child_.Wait();
  }
  void Kill() {
    child_.Signal(SIGKILL);
    child_.Wait();
  }

 private:
  qor::test::ChildProcess child_;
};

TEST(OneGamePerSave, ASecondCopyIsRefusedAtOnceAndTheFirstGoesOn) {
  qor::test::TempDir dir;
  const fs::path save = dir / "save.db";
  Driver first(save);
  ASSERT_TRUE(first.Ok(R"({"cmd":"key","key":"E"})"));

  const test::CommandRun sim = Sim(save, 2);
  EXPECT_EQ(sim.exitCode, kRefusedStart) << sim.out;
  EXPECT_NE(sim.out.find(save.string() + " is in use"), std::string::npos) << sim.out;
  const test::CommandRun drive = test::RunQor("drive --save " + Quoted(save) + " < /dev/null", "SDL_VIDEODRIVER=offscreen timeout 120");
  EXPECT_EQ(drive.exitCode, kRefusedStart) << drive.out;
  EXPECT_NE(drive.out.find(save.string() + " is in use"), std::string::npos) << drive.out;

  // The first copy plays on, and its own restart (a new process on the same save) is not refused.
  ASSERT_TRUE(first.Ok(R"({"cmd":"press","button":"BuyWarrior"})"));
  ASSERT_TRUE(first.Ok(R"({"cmd":"restart"})"));
  ASSERT_TRUE(first.Ok(R"({"cmd":"advance","seconds":0.1})"));
  const auto state = first.Ask(R"({"cmd":"state"})");
  ASSERT_TRUE(state);
  EXPECT_EQ((*state)["store"]["WarriorsBought"], 1);
  EXPECT_EQ((*state)["save"], (json{{"pending", false}, {"error", nullptr}}));
  EXPECT_EQ(first.Quit(), 0);

  const auto kept = SaveOf(save);
  EXPECT_EQ(kept.at("WarriorsBought"), 1);
  EXPECT_EQ(kept.at("Coins"), 5 + 1440 - 10);
  const test::CommandRun after = Sim(save, 1);
  EXPECT_EQ(after.exitCode, 0) << after.out;
}

TEST(OneGamePerSave, AKilledGameLeavesNoLockBehind) {
  qor::test::TempDir dir;
  const fs::path save = dir / "save.db";
  {
    Driver killed(save);
    ASSERT_TRUE(killed.Ok(R"({"cmd":"key","key":"E"})"));
    killed.Kill();
  }
  const test::CommandRun run = Sim(save, 1);
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_GE(SaveOf(save).at("CompletedLevels"), 1);
}

TEST(OneGamePerSave, AnotherProgramHoldingTheFileRefusesTheStartAndCannotTakeItFromAGame) {
  qor::test::TempDir dir;
  const fs::path save = dir / "save.db";
  MakeEmptySave(save);
  {
    qor::test::LockHolder other(save);
    ASSERT_TRUE(other.Held()) << other.Error();
    const test::CommandRun run = Sim(save, 1);
    EXPECT_EQ(run.exitCode, kRefusedStart) << run.out;
    EXPECT_NE(run.out.find(save.string() + " is in use"), std::string::npos) << run.out;
  }
  // While a game runs, the program cannot get the lock that would make the game's frames wait.
  Driver game(save);
  ASSERT_TRUE(game.Ok(R"({"cmd":"key","key":"E"})"));
  {
    qor::test::LockHolder other(save);
    EXPECT_FALSE(other.Held()) << "another program took the lock of a running game's save";
    ASSERT_TRUE(game.Ok(R"({"cmd":"key","key":"E"})"));
    const auto state = game.Ask(R"({"cmd":"state"})");
    ASSERT_TRUE(state);
    EXPECT_EQ((*state)["save"]["pending"], false);
  }
  EXPECT_EQ(game.Quit(), 0);
  EXPECT_EQ(SaveOf(save).at("Coins"), 5 + 2 * 1440);
}

TEST(SaveOption, NamesAFileOrANewNameInAnExistingFolder) {
  qor::test::TempDir dir;
  fs::create_directory(dir / "folder");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    fs::path path;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"the null device", "/dev/null", "character device"},
      {"a folder", dir / "folder", "folder"},
      {"a FIFO", dir / "fifo", "FIFO"},
      {"a missing folder", dir / "missing" / "save.db", "does not exist"},
  };
  // Only a companion that appears counts (another program may have left one there before).
  const bool journalBefore = fs::exists("/dev/null-journal");
  for (const char* command : {"sim --quiet", "drive"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(command) + " on " + c.name);
      const test::CommandRun run =
          test::RunQor(std::string(command) + " --save " + Quoted(c.path) + " < /dev/null", "SDL_VIDEODRIVER=offscreen timeout 30");
      EXPECT_EQ(run.exitCode, kRefusedStart) << run.out;
      EXPECT_NE(run.out.find(c.path.string()), std::string::npos) << run.out;
      EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
    }
  }
  std::vector<fs::path> left;
  for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) left.push_back(entry.path());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<fs::path>{dir / "fifo", dir / "folder"})) << "something was created beside a refused path";
  EXPECT_TRUE(journalBefore || !fs::exists("/dev/null-journal")) << "a journal was made beside the null device";
}

}  // namespace
