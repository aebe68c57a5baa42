// The save rules that the kill test and the soak rely on must catch a save that lost half an
// action or holds a value the game never writes; otherwise those runs prove nothing.

#include <gtest/gtest.h>

#include "content/catalogue.h"
#include "hardening/save_rules.h"

namespace qor::hardening {
namespace {

struct Case {
  const char* name;
  Entries save;
  bool sound;
};

TEST(SaveRulesTest, TellsSoundSavesFromHalfStoredActionsAndForeignValues) {
  const auto catalogue = Qor::Content::LoadCatalogue(Qor::Content::DataPath("levels.json"));
  ASSERT_TRUE(catalogue.ok) << catalogue.error;
  const Case cases[] = {
      {"a new player", {}, true},
      {"after the first start", {{"Coins", 5}}, true},
      {"two purchases and three wins",
       {{"Coins", 40}, {"WarriorCount", 3}, {"WarriorsBought", 1}, {"ArcherCount", 1}, {"ArchersBought", 1},
        {"CompletedLevels", 3}, {"StageSetIndex", 1}, {"WinsInSet", 1}, {"TutorialDone", 1}},
       true},
      {"a warrior bought but not placed", {{"WarriorCount", 2}, {"WarriorsBought", 1}}, false},
      {"an archer placed but not bought", {{"ArcherCount", 1}}, false},
      {"a win counted without its rotation", {{"CompletedLevels", 1}}, false},
      {"a rotation without its win", {{"CompletedLevels", 2}, {"StageSetIndex", 1}, {"WinsInSet", 1}}, false},
      {"negative coins", {{"Coins", -1}}, false},
      {"an army past the cap", {{"WarriorCount", 40}, {"WarriorsBought", 38}, {"ArcherCount", 20}, {"ArchersBought", 20}}, false},
      {"a stage past the level's end", {{"CurrentStage", 2}}, false},
      {"a key the game does not know", {{"Gems", 3}}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SaveProblems(c.save, catalogue.catalogue, true).empty(), c.sound) << c.name;
  }
}

}  // namespace
}  // namespace qor::hardening
