#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game.h"
#include "content/catalogue.h"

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
  const char* where;  // the level or part of the catalogue the message must name
  const char* field;
};

TEST(CatalogueLoader, EachBadFileIsRefusedWithItsFileLevelAndField) {
  const std::vector<BadFile> cases = {
      {"too_few_levels.json", "catalogue", "levels"},
      {"too_few_looks.json", "catalogue", "looks"},
      {"stage_without_enemies.json", "level 2", "stages[1]"},
      {"negative_count.json", "level 1", "final"},
      {"final_without_enemies.json", "level 1", "final"},
      {"unknown_boss.json", "level 3", "boss"},
      {"missing_reward.json", "level 1", "rewardWin"},
      {"level_field_of_wrong_type.json", "level 1", "enemyLevel"},
      {"look_without_player_places.json", "look 2", "playerPlaces"},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = Fixture(c.file);
    const CatalogueResult r = LoadCatalogue(path);
    EXPECT_FALSE(r.ok);
    const std::string expected = path + ": " + c.where + ": field '" + c.field + "': ";
    EXPECT_EQ(r.error.rfind(expected, 0), 0u) << r.error;
  }
}

TEST(CatalogueLoader, UnreadableOrMalformedFilesNameTheFile) {
  const std::string missing = Fixture("no_such_file.json");
  EXPECT_EQ(LoadCatalogue(missing).error, missing + ": cannot be read");
  const std::string broken = Fixture("not_json.json");
  const CatalogueResult r = LoadCatalogue(broken);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error.rfind(broken + ": ", 0), 0u) << r.error;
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
       "few_spawn_points.json: look 1 (b): field 'enemyPoints': 4 spawn points, but a stage places 5 enemies"},
      // Level 3's final stage: 2 warriors and 2 archers on spawn points, the boss on its own.
      {"few_final_points.json", [](nlohmann::json& d) { d["looks"][0]["finalEnemyPoints"] = 3; },
       "few_final_points.json: look 0 (a): field 'finalEnemyPoints': 3 spawn points, but a final stage places 4 enemies"},
      {"few_places.json", [](nlohmann::json& d) { d["looks"][2]["playerPlaces"] = 54; },
       "few_places.json: look 2 (c): field 'playerPlaces': 54 places, but the army reaches 55"},
      {"no_boss_point.json", [](nlohmann::json& d) { d["looks"][2]["bossPoint"] = false; },
       "no_boss_point.json: look 2 (c): field 'bossPoint': levels with a boss need a boss point on the final stage"},
      {"seventeen_levels.json", [](nlohmann::json& d) { d["levels"].erase(d["levels"].size() - 1); },
       "seventeen_levels.json: catalogue: field 'levels': 17 levels; at least 18 are needed, since won campaigns "
       "replay levels 18 and up"},
      {"count_too_large.json", [](nlohmann::json& d) { d["levels"][4]["stages"][0] = {5000, 0}; },
       "count_too_large.json: level 5: field 'stages[0]': counts must be 0 to 1000"},
      {"negative_reward.json", [](nlohmann::json& d) { d["levels"][6]["rewardLose"] = -5; },
       "negative_reward.json: level 7: field 'rewardLose': -5 is out of range (0 to 1000000000)"},
      {"flat_obstacle.json", [](nlohmann::json& d) { d["looks"][0]["obstacles"][0]["h"] = 0; },
       "flat_obstacle.json: look 0 obstacles[0]: field 'h': must be more than 0 metres"},
      {"million_places.json", [](nlohmann::json& d) { d["looks"][1]["playerPlaces"] = 3000000; },
       "million_places.json: look 1: field 'playerPlaces': 3000000 is out of range (0 to 1000)"},
      {"huge_obstacle.json", [](nlohmann::json& d) { d["looks"][0]["obstacles"][0]["w"] = 1e30; },
       "huge_obstacle.json: look 0 obstacles[0]: field 'w': 1e+30 is out of range (-100 to 100 metres)"},
      // A prop without a model of its own is refused, not drawn as something else.
      {"unknown_prop.json",
       [](nlohmann::json& d) {
         d["looks"][1]["finalProps"] = nlohmann::json::array({{{"kind", "tree"}, {"x", 1}, {"z", 2}}, {{"kind", "statue"}, {"x", 3}, {"z", 4}}});
       },
       "unknown_prop.json: look 1 finalProps[1]: field 'kind': no prop named 'statue' (known: tree, pine, rock, bush, cactus, banner)"},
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
  for (size_t i = 1; i < levels.size(); ++i) {
    SCOPED_TRACE("level " + std::to_string(i + 1));
    EXPECT_GE(enemies(levels[i]), enemies(levels[i - 1]));
    EXPECT_GE(levels[i].enemyLevel, levels[i - 1].enemyLevel);
    EXPECT_GT(levels[i].rewardWin, levels[i - 1].rewardWin);
    EXPECT_GE(levels[i].rewardLose, levels[i - 1].rewardLose);
    bosses += levels[i].boss.empty() ? 0 : 1;
  }
  EXPECT_GT(enemies(levels.back()), 3 * enemies(levels.front()));
  EXPECT_GE(bosses, 3);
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
