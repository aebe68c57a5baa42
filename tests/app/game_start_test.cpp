// What a start tells its front end beside the game: an error when there is no game, notices the
// player must see when there is one (the window shows both).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/game.h"
#include "platform/temp_dir.h"

namespace {

TEST(GameStart, ASaveSetAsideIsANoticeNamingWhereItWent) {
  qor::test::TempDir dir;
  const std::filesystem::path save = dir / "save.db";
  std::ofstream(save) << std::string(5000, 'g');
  struct Case {
    const char* what;
    std::string savePath;
    bool started;
    size_t notices;
  };
  const Case cases[] = {
      {"a file that is no save", save.string(), true, 1},
      {"the new save it started", save.string(), true, 0},
      {"in memory", "", true, 0},
      {"a folder", dir.Path().string(), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Qor::GameOptions options;
    options.savePath = c.savePath;
    const Qor::Game::StartResult started = Qor::Game::Start(options);
    ASSERT_EQ(started.game != nullptr, c.started) << started.error;
    EXPECT_EQ(started.error.empty(), c.started);
    ASSERT_EQ(started.notices.size(), c.notices);
    if (c.notices == 0) continue;
    // The notice names the file that was moved, and the name it now has, which exists.
    EXPECT_NE(started.notices[0].find(save.string()), std::string::npos) << started.notices[0];
    bool namesTheMovedFile = false;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      if (entry.path() != save && entry.path().filename().string().starts_with("save.db") &&
          started.notices[0].find(entry.path().string()) != std::string::npos)
        namesTheMovedFile = true;
    EXPECT_TRUE(namesTheMovedFile) << started.notices[0];
  }
}

}  // namespace
