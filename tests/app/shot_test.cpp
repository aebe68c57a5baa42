// `qor shot` as a user runs it: the real executable, offscreen, writing PNG files.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>

#include "app/run_qor.h"
#include "platform/pcm_probe.h"
#include "platform/temp_dir.h"
#include "platform/wav_file.h"

namespace {

using test::RunQor;

// Empty pixels mean that the picture could not be loaded. Otherwise they run row by row, so the
// pixel at x, y has the index y * width + x.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB
};

// Asking stb for 3 channels drops any alpha and fixes the step at three bytes a pixel; the bytes
// FF, 80, 00 become 0xFF8000. A file that cannot be read gives a Picture without pixels, which
// callers have to check for.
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

// Runs that end with this code skip their test instead of failing it, so machines without a
// display can still run the suite.
constexpr int kNoDisplayExit = 3;

TEST(ShotCommand, WritesAPngOfTheAskedSizePerTimeShowingTheMenuThenTheBattle) {
  qor::test::TempDir dir;
  // The times are given out of order on purpose: the output has to list 0.5 before 3.
  const test::CommandRun run = RunQor("shot --at 3,0.5 --size 135x240 --out " + dir.Path().string());
  if (run.exitCode == kNoDisplayExit) GTEST_SKIP() << run.out;
  ASSERT_EQ(run.exitCode, 0) << run.out;

  // The command prints one path per line, and nothing else may appear in the output, or the count
  // of two fails.
  std::istringstream lines(run.out);
  std::vector<std::string> files;
  for (std::string line; std::getline(lines, line);) files.push_back(line);
  ASSERT_EQ(files.size(), 2u) << run.out;
  EXPECT_NE(files[0].find("0000.50s.png"), std::string::npos) << "times are taken in order";
  EXPECT_NE(files[1].find("0003.00s.png"), std::string::npos);

  std::vector<Picture> pictures;
  for (const std::string& file : files) {
    Picture p = Load(file);
    // Equal sizes are also what lets the loop below compare both pictures by one index.
    ASSERT_EQ(p.width, 135) << file;
    ASSERT_EQ(p.height, 240) << file;
    const std::set<uint32_t> colours(p.pixels.begin(), p.pixels.end());
    EXPECT_GT(colours.size(), 200u) << file << " is flat: a lit field, units and text give many shades";
    pictures.push_back(std::move(p));
  }
  size_t changed = 0;
  for (size_t i = 0; i < pictures[0].pixels.size(); ++i) changed += pictures[0].pixels[i] != pictures[1].pixels[i];
  // At 135 by 240 more than 8100 of the 32400 pixels have to differ.
  EXPECT_GT(changed, pictures[0].pixels.size() / 4) << "the menu is gone once the battle runs";
}

TEST(ShotCommand, RefusesTimesItCannotTakeAndWritesNothing) {
  qor::test::TempDir dir;
  // In turn: no number, a negative time, an empty entry in the list, a number that parses but is
  // far too large, and nan, which slips through plain range checks because every ordered
  // comparison with it is false.
  for (const char* times : {"soon", "-1", "2,,6", "1e9", "nan"}) {
    const test::CommandRun run = RunQor(std::string("shot --at ") + times + " --out " + (dir.Path() / "out").string());
    EXPECT_EQ(run.exitCode, 2) << times << ": " << run.out;
    EXPECT_NE(run.out.find("--at"), std::string::npos) << run.out;
  }
  // One check after the loop covers all the runs, as they share the same output folder: a refused
  // run may not even create it.
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out"));
}

// A starting army the game could never hold, or half of one, is refused before anything runs.
TEST(ShotCommand, RefusesAnArmyOrUpgradesItCannotStartWith) {
  qor::test::TempDir dir;
  for (const char* options : {"--army 40,20", "--army 30", "--army 56,0", "--army -1,3", "--upgrades 0"}) {
    const test::CommandRun run = RunQor(std::string("shot --at 1 ") + options + " --out " + (dir.Path() / "out").string());
    EXPECT_NE(run.exitCode, 0) << options << ": " << run.out;
    // The message has to name one of the two options, so that the user learns which argument was
    // refused.
    EXPECT_TRUE(run.out.find("--army") != std::string::npos || run.out.find("--upgrades") != std::string::npos) << run.out;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out"));
}

// The pixels of the top bar's left half, where the level label is the only thing drawn.
std::vector<uint32_t> LevelCorner(const Picture& p) {
  std::vector<uint32_t> corner;
  for (int y = 0; y < p.height / 10; ++y)
    for (int x = 0; x < p.width / 2; ++x) corner.push_back(p.pixels[static_cast<size_t>(y * p.width + x)]);
  return corner;
}

// --level starts the run further on (the label reads another number than the first level's), and
// --idle leaves the menu up where the scripted run has started its battle.
TEST(ShotCommand, StartsAtTheAskedLevelAndIdlesWhenToldTo) {
  qor::test::TempDir dir;
  // Each run gets its own folder, since the file name depends only on the time and would be the
  // same for all. GTEST_SKIP cannot be used in a lambda that returns a value, so a missing display
  // is passed on as an empty Picture.
  auto shoot = [&](const std::string& name, const std::string& options) {
    const test::CommandRun run = RunQor("shot --at 3 --size 135x240 --out " + (dir.Path() / name).string() + " " + options);
    if (run.exitCode == kNoDisplayExit) return Picture{};
    EXPECT_EQ(run.exitCode, 0) << name << ": " << run.out;
    return Load((dir.Path() / name / "shot-0003.00s.png").string());
  };
  // The run without the option and the one with --level 1 should agree, which pins the default
  // level.
  const Picture first = shoot("first", ""), again = shoot("again", "--level 1"), fifth = shoot("fifth", "--level 5");
  if (first.pixels.empty() && again.pixels.empty()) GTEST_SKIP() << "no display";
  ASSERT_FALSE(first.pixels.empty());
  ASSERT_FALSE(fifth.pixels.empty());
  EXPECT_EQ(LevelCorner(first), LevelCorner(again)) << "the same level draws the same label";
  EXPECT_NE(LevelCorner(first), LevelCorner(fifth)) << "level 5 shows its own number";

  // Time, size and level match the first run, so the script is the only difference between the two
  // pictures.
  const Picture idle = shoot("idle", "--idle");
  ASSERT_FALSE(idle.pixels.empty());
  // The shop's band near the foot of the picture: still there when idle, gone in the battle.
  auto band = [](const Picture& p) {
    return std::vector<uint32_t>(p.pixels.begin() + static_cast<long>(p.width) * (p.height * 70 / 100),
                                 p.pixels.begin() + static_cast<long>(p.width) * (p.height * 80 / 100));
  };
  size_t fromBattle = 0;
  const std::vector<uint32_t> idleBand = band(idle), battleBand = band(first);
  for (size_t i = 0; i < idleBand.size(); ++i) fromBattle += idleBand[i] != battleBand[i];
  EXPECT_GT(fromBattle, idleBand.size() / 2) << "the idle run still shows the shop";
}

TEST(ShotCommand, WritesTheSoundOfTheRunAsTheSameWavForTheSameSeed) {
  qor::test::TempDir dir;
  std::string files[2];
  // Both runs take the same seed, time and size and differ only in the name of the WAV file.
  for (int run = 0; run < 2; ++run) {
    files[run] = (dir / ("run" + std::to_string(run) + ".wav")).string();
    const test::CommandRun shot =
        RunQor("shot --seed 5 --at 3 --size 54x96 --out " + dir.Path().string() + " --audio " + files[run]);
    if (shot.exitCode == kNoDisplayExit) GTEST_SKIP() << shot.out;
    ASSERT_EQ(shot.exitCode, 0) << shot.out;
    // The line break in the search makes sure that the path ends its line.
    EXPECT_NE(shot.out.find(files[run] + "\n"), std::string::npos) << "the file is named with the pictures: " << shot.out;
  }
  const qor::test::WavFile first = qor::test::ReadWav(files[0]), second = qor::test::ReadWav(files[1]);
  ASSERT_EQ(first.error, "");
  EXPECT_EQ(first.format, 1);
  EXPECT_EQ(first.bitsPerSample, 16);
  EXPECT_EQ(first.channels, 1);
  // A plain PCM header takes 44 bytes: 12 for RIFF, 24 for the format chunk and 8 for the head of
  // the data chunk. Equality therefore rules out extra chunks and a wrong data size.
  EXPECT_EQ(first.fileSize, 44 + first.dataSize);
  EXPECT_NEAR(static_cast<double>(first.samples.size()) / first.sampleRate, 3.0, 0.02) << "up to the last time asked";
  EXPECT_EQ(first.samples, second.samples) << "same seed, same sound";

  // The scripted purchases start at 0.5 s, one a frame, each with its sound: the first is heard
  // on the frame after the script asks for it, over the menu loop that fades in from the start,
  // and the pile of them stays under -1 dBFS.
  const int menuLoop = qor::test::PeakIn(first.samples, 0, first.sampleRate / 2);
  EXPECT_GT(menuLoop, 0) << "the menu loop plays from the start";
  EXPECT_LT(qor::test::Dbfs(menuLoop), -15.0) << "under the effects";
  // Three times the loop's own peak is used as the level, so that the music does not count as an
  // effect.
  const std::vector<size_t> onsets = qor::test::Onsets(first.samples, 3 * menuLoop, first.sampleRate / 10);
  ASSERT_FALSE(onsets.empty());
  // The expected start is about 0.517 s, give or take one frame and 10 ms, so anything from 0.49
  // to 0.543 s passes.
  EXPECT_NEAR(static_cast<double>(onsets[0]) / first.sampleRate, 0.5 + 1.0 / 60, 1.0 / 60 + 0.01);
  EXPECT_LT(qor::test::Dbfs(qor::test::Peak(first.samples)), -1.0);
}

TEST(ShotCommand, AnAudioFileThatCannotBeWrittenIsNamedBeforeAnythingRuns) {
  qor::test::TempDir dir;
  const std::string file = (dir / "no-such-folder" / "a.wav").string();
  const test::CommandRun run = RunQor("shot --at 1 --size 54x96 --out " + dir.Path().string() + " --audio " + file);
  if (run.exitCode == kNoDisplayExit) GTEST_SKIP() << run.out;
  EXPECT_EQ(run.exitCode, 1) << run.out;
  EXPECT_NE(run.out.find(file), std::string::npos) << run.out;
  // The absent picture shows that the audio path was tried before the first shot was written.
  EXPECT_FALSE(std::filesystem::exists(dir / "shot-0001.00s.png"));
}

// As on a full disk: every write past the first few kilobytes fails. The picture is not reported
// written, no short file is left under its name, and the exit code says it failed.
TEST(ShotCommand, APictureThatCannotBeWrittenWholeIsNamedAndFailsTheRun) {
  qor::test::TempDir dir;
  // The shell sets the limits and then replaces itself with the command, which arrives as $0 and
  // $@. Ignoring XFSZ carries over the exec and turns a write past the limit into an ordinary
  // error; by default the signal would kill the process before it could report anything. The limit
  // holds for every file the process writes, so Mesa's shader cache is turned off.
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
  // Read and execute still let the folder be listed and entered, but no file can be created in it.
  std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const test::CommandRun run = RunQor("shot --at 0.5 --size 135x240 --out " + (dir / "locked").string());
  // Write access comes back right after the run, before a skip or a failed check can leave the
  // test, so that the folder can be cleaned up.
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
  // Code 4 keeps a missing font apart from code 3, on which tests here skip.
  EXPECT_EQ(run.exitCode, 4) << run.out;
  EXPECT_NE(run.out.find("/nonexistent/Missing.ttf"), std::string::npos) << run.out;
}

}  // namespace
