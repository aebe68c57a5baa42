// `qor play` as a user runs it: where it cannot show a window, and under a virtual X server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/run_qor.h"
#include "platform/sqlite_save_store.h"
#include "platform/temp_dir.h"

namespace {

TEST(PlayCommand, WithoutADisplayItSaysHowToRunItAndTouchesNoSave) {
  qor::test::TempDir dir;
  // No display of any kind; the timeout only matters on a machine that finds one anyway.
  const test::CommandRun run = test::RunQor(
      "play", "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy XDG_DATA_HOME=" + dir.Path().string() +
                  " timeout 20");
  if (run.exitCode == 124) GTEST_SKIP() << "this machine opened a window without a display variable";
  EXPECT_EQ(run.exitCode, 3) << run.out;
  EXPECT_NE(run.out.find("xvfb-run"), std::string::npos) << run.out;
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "qor")) << "no save is made before the window exists";
}

TEST(PlayCommand, UnderAVirtualDisplayItPlaysTheFramesAskedAndQuitsWithTheSaveKept) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup.sh)";
  qor::test::TempDir dir;
  const std::filesystem::path save = dir / "s.db";
  // The window's own driver, a phone-shaped screen; the timeout only ends a run that hangs.
  const test::CommandRun run =
      test::RunQor("play --frames 300 --save " + save.string(),
                   "-u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy timeout 300 xvfb-run -a -s '-screen 0 1080x1920x24'");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  ASSERT_TRUE(std::filesystem::exists(save)) << run.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "s.db-wal")) << "closing the save folds its log into the file";
  // And it opens as a save, not as a file to set aside.
  qor::engine::SqliteSaveStore::OpenResult reopened = qor::engine::SqliteSaveStore::Open(save);
  EXPECT_EQ(reopened.outcome, qor::engine::SqliteSaveStore::OpenOutcome::Ok) << reopened.message;
}

// What a player must know is said in the window as on stderr: a start that fails keeps its
// message up (here for the frames asked) and exits 1; a save set aside is a notice over a game
// that goes on.
TEST(PlayCommand, MessagesAreShownAndTheRunEndsAsTheyMean) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup.sh)";
  qor::test::TempDir dir;
  std::filesystem::create_directory(dir / "data");
  std::ofstream(dir / "data" / "levels.json") << "{\"looks\": [}";
  std::filesystem::copy_file(std::string(QOR_DATA_DIR) + "/settings.json", dir / "data" / "settings.json");
  std::ofstream(dir / "garbage.db") << std::string(5000, 'g');
  struct Case {
    const char* what;
    std::string arguments, environment;
    int exitCode;
    std::string says;
  };
  const Case cases[] = {
      {"a bad data file", "--save " + (dir / "s.db").string(), "QOR_DATA_DIR=" + (dir / "data").string(), 1,
       (dir / "data" / "levels.json").string()},
      {"a save that is a folder", "--save " + dir.Path().string(), "", 1, dir.Path().string()},
      {"a save set aside", "--save " + (dir / "garbage.db").string(), "", 0, "moved to"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The game's own exit code is printed from inside the virtual display: xvfb-run's would be
    // its own whenever it fails to clean up its folder, which a game that quits at once can race.
    const test::CommandRun run =
        test::RunQor("play --frames 30 " + c.arguments, "-u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy " + c.environment +
                                                            " timeout 120 xvfb-run -a -s '-screen 0 1080x1920x24'"
                                                            " sh -c '\"$0\" \"$@\"; echo \"qor exited $?\"'");
    EXPECT_NE(run.out.find("qor exited " + std::to_string(c.exitCode) + "\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
  }
}

TEST(PlayCommand, RefusesAFrameCountThatIsNotPositive) {
  for (const char* frames : {"0", "-5", "many"}) {
    const test::CommandRun run = test::RunQor(std::string("play --frames ") + frames);
    EXPECT_NE(run.exitCode, 0) << frames << ": " << run.out;
    EXPECT_NE(run.out.find("--frames"), std::string::npos) << run.out;
  }
}

}  // namespace
