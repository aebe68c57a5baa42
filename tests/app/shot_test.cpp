// `qor shot` as a user runs it: the real executable, offscreen, writing PNG files.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>

#include "app/run_qor.h"
#include "platform/temp_dir.h"

namespace {

using test::RunQor;

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB
};

Picture Load(const std::string& path) {
  Picture p;
  int channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &channels, 3);
  if (!data) return p;
  for (int i = 0; i < p.width * p.height; ++i)
    p.pixels.push_back(uint32_t{data[i * 3]} << 16 | uint32_t{data[i * 3 + 1]} << 8 | data[i * 3 + 2]);
  stbi_image_free(data);
  return p;
}

constexpr int kNoDisplayExit = 3;

TEST(ShotCommand, WritesAPngOfTheAskedSizePerTimeShowingTheMenuThenTheBattle) {
  qor::test::TempDir dir;
  const test::CommandRun run = RunQor("shot --at 3,0.5 --size 135x240 --out " + dir.Path().string());
  if (run.exitCode == kNoDisplayExit) GTEST_SKIP() << run.out;
  ASSERT_EQ(run.exitCode, 0) << run.out;

  std::istringstream lines(run.out);
  std::vector<std::string> files;
  for (std::string line; std::getline(lines, line);) files.push_back(line);
  ASSERT_EQ(files.size(), 2u) << run.out;
  EXPECT_NE(files[0].find("0000.50s.png"), std::string::npos) << "times are taken in order";
  EXPECT_NE(files[1].find("0003.00s.png"), std::string::npos);

  std::vector<Picture> pictures;
  for (const std::string& file : files) {
    Picture p = Load(file);
    ASSERT_EQ(p.width, 135) << file;
    ASSERT_EQ(p.height, 240) << file;
    const std::set<uint32_t> colours(p.pixels.begin(), p.pixels.end());
    EXPECT_GT(colours.size(), 200u) << file << " is flat: a lit field, units and text give many shades";
    pictures.push_back(std::move(p));
  }
  size_t changed = 0;
  for (size_t i = 0; i < pictures[0].pixels.size(); ++i) changed += pictures[0].pixels[i] != pictures[1].pixels[i];
  EXPECT_GT(changed, pictures[0].pixels.size() / 4) << "the menu is gone once the battle runs";
}

TEST(ShotCommand, RefusesTimesItCannotTakeAndWritesNothing) {
  qor::test::TempDir dir;
  for (const char* times : {"soon", "-1", "2,,6", "1e9", "nan"}) {
    const test::CommandRun run = RunQor(std::string("shot --at ") + times + " --out " + (dir.Path() / "out").string());
    EXPECT_EQ(run.exitCode, 2) << times << ": " << run.out;
    EXPECT_NE(run.out.find("--at"), std::string::npos) << run.out;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out"));
}

// As on a full disk: every write past the first few kilobytes fails. The picture is not reported
// written, no short file is left under its name, and the exit code says it failed.
TEST(ShotCommand, APictureThatCannotBeWrittenWholeIsNamedAndFailsTheRun) {
  qor::test::TempDir dir;
  const test::CommandRun run = RunQor("shot --at 0.5 --size 135x240 --out " + dir.Path().string(),
                                      "SDL_VIDEODRIVER=offscreen MESA_SHADER_CACHE_DISABLE=true sh -c "
                                      "'trap \"\" XFSZ; ulimit -f 4; exec \"$0\" \"$@\"'");
  if (run.exitCode == kNoDisplayExit) GTEST_SKIP() << run.out;
  EXPECT_EQ(run.exitCode, 1) << run.out;
  const std::string file = (dir / "shot-0000.50s.png").string();
  EXPECT_NE(run.out.find("could not write " + file), std::string::npos) << run.out;
  EXPECT_FALSE(std::filesystem::exists(file)) << "a short file under the picture's name";
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "a temporary file was left";
}

TEST(ShotCommand, AFolderThatTakesNoFileFailsTheRun) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes through write protection";
  qor::test::TempDir dir;
  std::filesystem::create_directory(dir / "locked");
  std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const test::CommandRun run = RunQor("shot --at 0.5 --size 135x240 --out " + (dir / "locked").string());
  std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_all);
  if (run.exitCode == kNoDisplayExit) GTEST_SKIP() << run.out;
  EXPECT_EQ(run.exitCode, 1) << run.out;
  EXPECT_NE(run.out.find("could not write " + (dir / "locked" / "shot-0000.50s.png").string()), std::string::npos)
      << run.out;
}

TEST(ShotCommand, AMissingFontIsNamed) {
  qor::test::TempDir dir;
  const test::CommandRun run =
      RunQor("shot --at 1 --out " + dir.Path().string(), "SDL_VIDEODRIVER=offscreen QOR_FONT=/nonexistent/Missing.ttf");
  EXPECT_EQ(run.exitCode, 4) << run.out;
  EXPECT_NE(run.out.find("/nonexistent/Missing.ttf"), std::string::npos) << run.out;
}

}  // namespace
