// `qor play` where it cannot show a window.
#include <gtest/gtest.h>

#include "app/run_qor.h"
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

}  // namespace
