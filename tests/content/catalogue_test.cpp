#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game.h"
#include "content/catalogue.h"
#include "platform/data_file.h"
#include "platform/temp_dir.h"

namespace Qor::Content {
namespace {

std::string Fixture(const std::string& name) { return std::string(QOR_TEST_FIXTURES) + "/catalogue/" + name; }

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct BadFile {
  const char* file;
  const char* where;  // the level or look, and the item, that the message must name
  const char* field;
  const char* says;   // a part of what the message must say is wrong
};

TEST(CatalogueLoader, EachBadFileIsRefusedWithItsFileLevelOrLookItemAndField) {
  const std::vector<BadFile> cases = {
      {"too_few_levels.json", "catalogue", "levels", "at least 18"},
      {"too_few_looks.json", "catalogue", "looks", "needs 3"},
      {"stage_without_enemies.json", "level 2", "stages[1]", "at least one enemy"},
      {"negative_count.json", "level 1", "final", "0 to 1000"},
      {"final_without_enemies.json", "level 1", "final", "at least one enemy or a boss"},
      {"unknown_boss.json", "level 3", "boss", "no boss template"},
      {"missing_reward.json", "level 1", "rewardWin", "missing"},
      {"level_field_of_wrong_type.json", "level 1", "enemyLevel", "not an integer"},
      {"look_without_player_places.json", "look 2 (c)", "playerPlaces", "missing"},
      {"look_without_name.json", "look 1", "name", "missing"},
      // 3000 stages would bake a field of gigabytes; refused before one stage is read.
      {"three_thousand_stages.json", "level 4", "stages", "3000 ordinary stages; a level has 0 to 63"},
      {"obstacle_over_100m.json", "look 0 (a) obstacles[0]", "w", "120 is out of range (more than 0, at most 100 metres)"},
      {"obstacle_past_its_stage.json", "look 1 (b) obstacles[0]", "z", "spans z 10.00 to 12.00 m, past its stage's ground"},
      {"prop_too_far.json", "look 0 (a) props[0]", "x", "1500 is out of range (-1000 to 1000 metres)"},
      {"colour_out_of_range.json", "look 2 (c)", "edge", "channel 1 is 1.6, out of range (0 to 1)"},
      // A wall across the strip: the army would never reach the enemies.
      {"walled_strip.json", "look 1 (b) ordinary stage", "obstacles",
       "no path joins player place 0 (x -0.30, z 2.00) to enemy point 0 (x 0.65, z 4.50): the obstacles wall it off"},
      {"place_in_an_obstacle.json", "look 2 (c) ordinary stage", "obstacles",
       "player place 0 (x -0.30, z 2.00) stands in or against an obstacle"},
      // Checked on the final stage alone, as the first level (no ordinary stage) lays it out.
      {"boss_point_in_an_obstacle.json", "look 0 (a) final stage", "obstacles",
       "the boss point (x 0.00, z 3.20) stands in or against an obstacle"},
      // Five rows of ten from z 4.5 m, then rows beside them: the seventh of those stands on the
      // next stage.
      {"spawn_points_past_the_stage.json", "look 0 (a) ordinary stage", "enemyPoints",
       "enemy point 134 (x 7.15, z 12.30) stands past its stage's ground"},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = Fixture(c.file);
    const CatalogueResult r = LoadCatalogue(path);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.catalogue.levels.empty() && r.catalogue.looks.empty()) << "a refused file gives nothing";
    const std::string expected = path + ": " + c.where + ": field '" + c.field + "': ";
    EXPECT_EQ(r.error.rfind(expected, 0), 0u) << r.error;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
  }
}

TEST(CatalogueLoader, UnreadableOrMalformedFilesNameTheFileAndTheLineAndColumn) {
  const std::string missing = Fixture("no_such_file.json");
  EXPECT_EQ(LoadCatalogue(missing).error, missing + ": cannot be read");
  // A comma left out after "boss": null on the second level's line; the place is the last byte the
  // parser read, the end of the key that came instead.
  const std::string comma = Fixture("syntax_error.json");
  EXPECT_EQ(LoadCatalogue(comma).error,
            comma + ": line 9, column 65: syntax error while parsing object - unexpected string literal; expected '}'");
  // The file ends inside the first look.
  const std::string cut = Fixture("not_json.json");
  EXPECT_EQ(LoadCatalogue(cut).error.rfind(cut + ": line 2, column 1: syntax error", 0), 0u) << LoadCatalogue(cut).error;
  EXPECT_EQ(ParseCatalogue("[1, 2]", "t.json").error, "t.json: line 1, column 1: the text holds a list, not a JSON object");
}

TEST(CatalogueLoader, AFileOverTheDataLimitOrNotAFileIsRefusedBeforeItIsRead) {
  qor::test::TempDir dir;
  const std::string huge = (dir / "levels.json").string();
  // Sparse: the limit is checked on the size, so nothing of it is read or even written.
  { std::ofstream(huge, std::ios::binary) << "{}"; }
  std::filesystem::resize_file(huge, qor::engine::kMaxDataFileBytes + 1);
  EXPECT_EQ(LoadCatalogue(huge).error, huge + ": 16777217 bytes; a data file holds at most 16777216 bytes (16 MiB)");
  EXPECT_EQ(LoadCatalogue(dir.Path().string()).error, dir.Path().string() + ": is a folder, not a data file");
  // A FIFO would hold the start until something wrote to it.
  const std::string fifo = (dir / "fifo.json").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(LoadCatalogue(fifo).error, fifo + ": is not a regular file (a device, FIFO or socket?)");
  EXPECT_EQ(LoadCatalogue("/dev/zero").error, "/dev/zero: is not a regular file (a device, FIFO or socket?)");
}

// The valid fixture with one change, read under a name of its own.
CatalogueResult ParseChanged(const std::string& name, const std::function<void(nlohmann::json&)>& change) {
  nlohmann::json doc = nlohmann::json::parse(ReadText(Fixture("valid.json")));
  change(doc);
  return ParseCatalogue(doc.dump(), name);
}

TEST(CatalogueLoader, LooksMustFitTheLargestGroupsTheArmyAndTheBoss) {
  struct Case {
    const char* name;
    std::function<void(nlohmann::json&)> change;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"few_spawn_points.json", [](nlohmann::json& d) { d["looks"][1]["enemyPoints"] = 4; },
       "few_spawn_points.json: look 1 (b): field 'enemyPoints': 4 spawn points, but level 2 places 5 enemies on a stage"},
      // Level 3's final stage: 2 warriors and 2 archers on spawn points, the boss on its own.
      {"few_final_points.json", [](nlohmann::json& d) { d["looks"][0]["finalEnemyPoints"] = 3; },
       "few_final_points.json: look 0 (a): field 'finalEnemyPoints': 3 spawn points, but level 3 places 4 enemies on its "
       "final stage"},
      {"few_places.json", [](nlohmann::json& d) { d["looks"][2]["playerPlaces"] = 54; },
       "few_places.json: look 2 (c): field 'playerPlaces': 54 places, but the army reaches 55"},
      {"no_boss_point.json", [](nlohmann::json& d) { d["looks"][2]["bossPoint"] = false; },
       "no_boss_point.json: look 2 (c): field 'bossPoint': levels with a boss need a boss point on the final stage"},
      {"boss_point_of_text.json", [](nlohmann::json& d) { d["looks"][1]["bossPoint"] = "yes"; },
       "boss_point_of_text.json: look 1 (b): field 'bossPoint': must be true or false"},
      {"seventeen_levels.json", [](nlohmann::json& d) { d["levels"].erase(d["levels"].size() - 1); },
       "seventeen_levels.json: catalogue: field 'levels': 17 levels; at least 18 are needed, since won campaigns "
       "replay levels 18 and up"},
      {"count_too_large.json", [](nlohmann::json& d) { d["levels"][4]["stages"][0] = {5000, 0}; },
       "count_too_large.json: level 5: field 'stages[0]': counts must be 0 to 1000"},
      {"sixty_four_stages.json", [](nlohmann::json& d) { d["levels"][5]["stages"] = std::vector<std::vector<int>>(64, {1, 0}); },
       "sixty_four_stages.json: level 6: field 'stages': 64 ordinary stages; a level has 0 to 63"},
      {"negative_reward.json", [](nlohmann::json& d) { d["levels"][6]["rewardLose"] = -5; },
       "negative_reward.json: level 7: field 'rewardLose': -5 is out of range (0 to 1000000000)"},
      {"flat_obstacle.json", [](nlohmann::json& d) { d["looks"][0]["obstacles"][0]["h"] = 0; },
       "flat_obstacle.json: look 0 (a) obstacles[0]: field 'h': 0 is out of range (more than 0, at most 100 metres)"},
      {"million_places.json", [](nlohmann::json& d) { d["looks"][1]["playerPlaces"] = 3000000; },
       "million_places.json: look 1 (b): field 'playerPlaces': 3000000 is out of range (0 to 1000)"},
      {"huge_obstacle.json", [](nlohmann::json& d) { d["looks"][0]["obstacles"][0]["w"] = 1e30; },
       "huge_obstacle.json: look 0 (a) obstacles[0]: field 'w': 1e+30 is out of range (more than 0, at most 100 metres)"},
      // A prop without a model of its own is refused, not drawn as something else.
      {"unknown_prop.json",
       [](nlohmann::json& d) {
         d["looks"][1]["finalProps"] = nlohmann::json::array({{{"kind", "tree"}, {"x", 1}, {"z", 2}}, {{"kind", "statue"}, {"x", 3}, {"z", 4}}});
       },
       "unknown_prop.json: look 1 (b) finalProps[1]: field 'kind': no prop named 'statue' (known: tree, pine, rock, bush, cactus, banner)"},
      {"far_obstacle.json", [](nlohmann::json& d) { d["looks"][2]["obstacles"][0]["x"] = -1000.5; },
       "far_obstacle.json: look 2 (c) obstacles[0]: field 'x': -1000.5 is out of range (-1000 to 1000 metres)"},
      {"negative_colour.json", [](nlohmann::json& d) { d["looks"][0]["ground"] = {0.5, 0.7, -0.1}; },
       "negative_colour.json: look 0 (a): field 'ground': channel 2 is -0.1, out of range (0 to 1)"},
      // As wide as an obstacle may be, across the strip: the army never reaches the enemies.
      {"widest_wall.json", [](nlohmann::json& d) { d["looks"][0]["obstacles"][0] = {{"x", 0}, {"z", 3.3}, {"w", 100}, {"d", 0.6}, {"h", 1}}; },
       "widest_wall.json: look 0 (a) ordinary stage: field 'obstacles': no path joins player place 0 (x -0.30, z 2.00) to "
       "enemy point 0 (x 0.65, z 4.50): the obstacles wall it off"},
      // A wall beyond the enemies: this stage's battle can be fought, the next one never reached.
      {"closed_way_across.json", [](nlohmann::json& d) { d["looks"][1]["obstacles"][0] = {{"x", 0}, {"z", 10.8}, {"w", 40}, {"d", 1}, {"h", 1}}; },
       "closed_way_across.json: look 1 (b) ordinary stage: field 'obstacles': no path leads from the player places to those "
       "of the next stage: the obstacles close the way across"},
      // With every level holding an ordinary stage, the final stage is checked after one.
      {"boss_point_blocked.json",
       [](nlohmann::json& d) {
         d["levels"][0]["stages"] = {{1, 0}};
         d["looks"][2]["obstacles"][0] = {{"x", 0}, {"z", 3.2}, {"w", 0.6}, {"d", 0.6}, {"h", 1}};
       },
       "boss_point_blocked.json: look 2 (c) final stage: field 'obstacles': the boss point (x 0.00, z 3.20) stands in or "
       "against an obstacle"},
      // Past the block of 55, wide rows of 15 stand behind it: the ninth of them stands where the
      // ground ends behind the first stage.
      {"places_at_the_edge.json", [](nlohmann::json& d) { d["looks"][1]["playerPlaces"] = 176; },
       "places_at_the_edge.json: look 1 (b) ordinary stage: field 'playerPlaces': player place 175 (x 0.00, z -11.00) stands "
       "at the edge of the ground, where nobody can walk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CatalogueResult r = ParseChanged(c.name, c.change);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.message);
  }
  // Without any boss level no look needs a boss point.
  const CatalogueResult noBoss = ParseChanged("no_boss.json", [](nlohmann::json& d) {
    d["levels"][2]["boss"] = nullptr;
    for (auto& look : d["looks"]) look["bossPoint"] = false;
  });
  EXPECT_TRUE(noBoss.ok) << noBoss.error;
  // A final group that fills every spawn point still has room for the boss on its own point.
  const CatalogueResult exact = ParseChanged("exact_final_points.json", [](nlohmann::json& d) {
    for (auto& look : d["looks"]) look["finalEnemyPoints"] = 4;
  });
  EXPECT_TRUE(exact.ok) << exact.error;
  // The limits themselves are allowed: 63 stages, the colour channels' ends, the tallest
  // obstacle, a prop at the farthest coordinate and an obstacle beside the strip, which is left
  // out of the bake.
  const CatalogueResult limits = ParseChanged("limits.json", [](nlohmann::json& d) {
    d["levels"][5]["stages"] = std::vector<std::vector<int>>(63, {1, 0});
    d["looks"][0]["ground"] = {0, 1, 0};
    d["looks"][0]["obstacles"][0]["h"] = 100;
    d["looks"][1]["props"] = {{{"kind", "rock"}, {"x", -1000}, {"z", 1000}}};
    d["looks"][2]["obstacles"][0] = {{"x", 1000}, {"z", 0}, {"w", 100}, {"d", 20}, {"h", 100}};
  });
  EXPECT_TRUE(limits.ok) << limits.error;
}

// The rotation shows its looks only; a look past them loads but is said to be never shown, with
// the file and the look named, also on stderr as the game starts.
TEST(CatalogueLoader, ALookPastTheRotationLoadsWithAWarningNamingIt) {
  const std::string path = Fixture("four_looks.json");
  ::testing::internal::CaptureStderr();
  const CatalogueResult r = LoadCatalogue(path);
  const std::string stderrText = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.catalogue.looks.size(), static_cast<size_t>(kMinLooks) + 1);
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0], path + ": look 3 (d): never shown; the stage-look rotation cycles through the first 3");
  EXPECT_NE(stderrText.find(r.warnings[0]), std::string::npos) << stderrText;
  EXPECT_TRUE(LoadCatalogue(Fixture("valid.json")).warnings.empty());
}

TEST(CatalogueLoader, ValidFixtureReadsEveryField) {
  const CatalogueResult r = LoadCatalogue(Fixture("valid.json"));
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.catalogue.levels.size(), 18u);
  ASSERT_EQ(r.catalogue.looks.size(), 3u);
  const LevelEntry& second = r.catalogue.levels[1];
  ASSERT_EQ(second.stages.size(), 1u);
  EXPECT_EQ(second.stages[0].warriors, 2);
  EXPECT_EQ(second.stages[0].archers, 3);
  EXPECT_EQ(second.finalWarriors, 1);
  EXPECT_EQ(second.finalArchers, 1);
  EXPECT_EQ(second.enemyLevel, 1);
  EXPECT_EQ(second.rewardWin, 50);
  EXPECT_EQ(second.rewardLose, 12);
  EXPECT_TRUE(r.catalogue.levels[0].stages.empty());
  EXPECT_EQ(r.catalogue.levels[2].boss, kBossTemplateName);
  EXPECT_EQ(r.catalogue.LargestOrdinaryGroup(), 5);
  EXPECT_EQ(r.catalogue.LargestFinalGroup(), 4);
  EXPECT_EQ(r.catalogue.looks[0].playerPlaces, 55);
}

// Levels rise, bosses stand out: each level has at least the enemy level of the last plain level
// before it and pays more, and each plain level has at least its enemies (a late boss takes the
// place of a few).
TEST(CatalogueLoader, ShippedCatalogueHoldsTwentyFourRisingLevelsAndThreeLooks) {
  const CatalogueResult r = LoadCatalogue(DataPath("levels.json"));
  ASSERT_TRUE(r.ok) << r.error;
  const auto& levels = r.catalogue.levels;
  ASSERT_GE(levels.size(), 24u);
  EXPECT_EQ(r.catalogue.looks.size(), 3u);
  auto enemies = [](const LevelEntry& l) {
    int32_t total = l.finalWarriors + l.finalArchers + (l.boss.empty() ? 0 : 1);
    for (const StagePlan& s : l.stages) total += s.warriors + s.archers;
    return total;
  };
  int bosses = 0;
  size_t plain = 0;  // the last level without a boss
  for (size_t i = 1; i < levels.size(); ++i) {
    SCOPED_TRACE("level " + std::to_string(i + 1));
    if (levels[i].boss.empty()) {
      EXPECT_GE(enemies(levels[i]), enemies(levels[plain]));
    }
    EXPECT_GE(levels[i].enemyLevel, levels[plain].enemyLevel);
    if (levels[i].boss.empty()) plain = i;
    EXPECT_GT(levels[i].rewardWin, levels[i - 1].rewardWin);
    EXPECT_GE(levels[i].rewardLose, levels[i - 1].rewardLose);
    bosses += levels[i].boss.empty() ? 0 : 1;
  }
  EXPECT_GT(enemies(levels.back()), 3 * enemies(levels.front()));
  EXPECT_GE(bosses, 3);
}

// The memo spares the bake of every look only for the very bytes that passed; anything else is
// walked again, and a faulty file is refused with the fault named as without a memo.
TEST(CatalogueLoader, ACatalogueThatPassedIsNotWalkedAgainUntilItChanges) {
  qor::test::TempDir dir;
  const qor::engine::VerdictMemo memo(dir / "catalogue-check");
  const std::string valid = ReadText(Fixture("valid.json"));
  const std::string walled = ReadText(Fixture("walled_strip.json"));
  const CatalogueResult plain = ParseCatalogue(valid, "valid.json");
  ASSERT_TRUE(plain.ok) << plain.error;
  ASSERT_TRUE(plain.looksWalked);

  struct Step {
    const char* what;
    const std::string& text;
    bool ok, walked;
  };
  const std::string reformatted = nlohmann::json::parse(valid).dump();
  const std::vector<Step> steps = {
      {"first start: walked, then remembered", valid, true, true},
      {"unchanged: vouched for", valid, true, false},
      {"the same content written otherwise: walked", reformatted, true, true},
      {"the first file again: the memo holds the reformatted one now", valid, true, true},
      {"a wall across the strip: walked and refused", walled, false, true},
      {"the refusal left the memo as it was", valid, true, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const CatalogueResult r = ParseCatalogue(step.text, "levels.json", memo);
    EXPECT_EQ(r.ok, step.ok) << r.error;
    EXPECT_EQ(r.looksWalked, step.walked);
    const CatalogueResult unremembered = ParseCatalogue(step.text, "levels.json");
    EXPECT_EQ(r.error, unremembered.error);
    EXPECT_EQ(r.warnings, unremembered.warnings);
    EXPECT_EQ(r.catalogue.looks.size(), unremembered.catalogue.looks.size());
    EXPECT_EQ(r.catalogue.levels.size(), unremembered.catalogue.levels.size());
  }
  EXPECT_NE(ParseCatalogue(walled, "levels.json", memo).error.find("look 1 (b) ordinary stage: field 'obstacles': no path"),
            std::string::npos);

  // A damaged memo is no verdict: the file is walked again and the memo written anew.
  std::filesystem::resize_file(memo.Path(), 10);
  EXPECT_TRUE(ParseCatalogue(valid, "levels.json", memo).looksWalked);
  EXPECT_FALSE(ParseCatalogue(valid, "levels.json", memo).looksWalked);
}

TEST(CatalogueLoader, TheGameRemembersAPassedCatalogueWhereItsOptionsSay) {
  qor::test::TempDir dir;
  GameOptions options;
  options.catalogueFile = Fixture("valid.json");
  options.catalogueCheckMemo = dir / "qor" / "catalogue-check";
  ASSERT_NE(Game::Start(options).game, nullptr);
  EXPECT_TRUE(qor::engine::VerdictMemo(options.catalogueCheckMemo).Vouches(ReadText(options.catalogueFile)));
  // A faulty file does not start on the strength of a memo of another.
  options.catalogueFile = Fixture("walled_strip.json");
  const Game::StartResult refused = Game::Start(options);
  EXPECT_EQ(refused.game, nullptr);
  EXPECT_EQ(refused.error.rfind(options.catalogueFile + ": look 1 (b) ordinary stage: field 'obstacles': ", 0), 0u)
      << refused.error;
}

TEST(CatalogueLoader, ABadCatalogueStopsTheStartWithItsMessage) {
  GameOptions options;
  options.catalogueFile = Fixture("unknown_boss.json");
  const Game::StartResult started = Game::Start(options);
  EXPECT_EQ(started.game, nullptr);
  EXPECT_EQ(started.error.rfind(options.catalogueFile + ": level 3: field 'boss': ", 0), 0u) << started.error;
}

}  // namespace
}  // namespace Qor::Content
