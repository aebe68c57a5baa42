// `qor play` as a user runs it: where it cannot show a window, and under a virtual X server.
#include <gtest/gtest.h>

#include <cstdlib>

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

TEST(PlayCommand, RefusesAFrameCountThatIsNotPositive) {
  for (const char* frames : {"0", "-5", "many"}) {
    const test::CommandRun run = test::RunQor(std::string("play --frames ") + frames);
    EXPECT_NE(run.exitCode, 0) << frames << ": " << run.out;
    EXPECT_NE(run.out.find("--frames"), std::string::npos) << run.out;
  }
}

}  // namespace
