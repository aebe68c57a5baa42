/*
 * Builds whole shop worlds from saved runs and compares the weapon, shield and helm that are
 * switched on with what the unit's level calls for. Units picks fighters of one side and kind from
 * the world's scene, and Shown reduces a fighter's equipment to a small value that can be compared
 * and printed. The upgrade levels go into the saved run before a world is built, so a different
 * level needs a new world. Enemies are checked against a player's warrior of the same level rather
 * than against a second table.
 */
#include <gtest/gtest.h>

#include <vector>

#include "content/catalogue.h"
#include "content/table_rows.h"
#include "economy/shop_world.h"
#include "level/stage_manager.h"
#include "units/equipment_display.h"
#include "units/fighter.h"

namespace {

using test::SavedRun;
using test::ShopWorld;

// What a unit shows: the index of its one visible weapon (-1 for none, -2 for several), shield, helm.
struct Pieces {
  int weapon;
  bool shield;
  bool helm;
  bool operator==(const Pieces&) const = default;
};

// Lets a failed EXPECT_EQ print the pieces in words. It has to stay in the namespace of Pieces for
// the test library to find it.
std::ostream& operator<<(std::ostream& out, const Pieces& p) {
  return out << "{weapon " << p.weapon << ", shield " << p.shield << ", helm " << p.helm << "}";
}

// Reads the display without a null check, so the unit must carry an EquipmentDisplay.
Pieces Shown(const Qor::Fighter& unit) {
  const auto* display = unit.Object().GetComponent<Qor::EquipmentDisplay>();
  const auto shown = [](const qor::engine::Ref<qor::engine::GameObject>& piece) {
    return piece.Get() && piece.Get()->ActiveSelf();  // an archer's template has no shield
  };
  Pieces pieces{-1, shown(display->shield), shown(display->helm)};
  // The first visible weapon replaces -1 and a further one turns the result into -2, which then
  // stays: with weapons 1 and 3 visible the value goes -1, 1, -2.
  for (size_t i = 0; i < display->weapons.size(); ++i)
    if (shown(display->weapons[i])) pieces.weapon = pieces.weapon == -1 ? static_cast<int>(i) : -2;
  return pieces;
}

// The pointers belong to the world's scene, so they must not be used after that world has gone.
std::vector<Qor::Fighter*> Units(ShopWorld& world, bool enemies, bool archers) {
  std::vector<Qor::Fighter*> all, chosen;
  world.GetScene().FindAllActive(all);
  for (Qor::Fighter* unit : all)
    if (unit->IsEnemy() == enemies && test::IsArcher(*unit) == archers) chosen.push_back(unit);
  return chosen;
}

// The melee table, through the stored upgrade level that the player's warriors are created with.
TEST(EquipmentDisplay, AMeleeUnitShowsTheWeaponShieldAndHelmOfItsLevel) {
  struct Case {
    int32_t level;
    Pieces pieces;
  };
  // The rows stand on both sides of the changes: the shield comes at level 1, the helm at 5, and a
  // new weapon at 3, 7, 9, 12 and 16. Level 40 shows that the last weapon stays.
  const Case cases[] = {
      {0, {0, false, false}},  {1, {0, true, false}},  {2, {0, true, false}},  {3, {1, true, false}},
      {4, {1, true, false}},   {5, {1, true, true}},   {6, {1, true, true}},   {7, {2, true, true}},
      {8, {2, true, true}},    {9, {3, true, true}},   {11, {3, true, true}},  {12, {4, true, true}},
      {15, {4, true, true}},   {16, {5, true, true}},  {40, {5, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    ShopWorld world(SavedRun{.warriors = 2, .archers = 1, .warriorLevel = c.level, .tutorialDone = true});
    const auto warriors = Units(world, false, false);
    ASSERT_EQ(warriors.size(), 2u);
    for (const Qor::Fighter* unit : warriors) EXPECT_EQ(Shown(*unit), c.pieces);
  }
}

TEST(EquipmentDisplay, AnArcherGetsAHelmFromLevelOneAndNothingElseChanges) {
  Pieces atLevelZero{};
  // Level 0 has to come first, because its pass records the pieces that the later levels are
  // compared with.
  for (const int32_t level : {0, 1, 7}) {
    SCOPED_TRACE(level);
    // Warriors of level 9 wear a helm, so an archer that took the warriors' level would fail at
    // archer level 0.
    ShopWorld world(SavedRun{.warriors = 0, .archers = 2, .warriorLevel = 9, .archerLevel = level, .tutorialDone = true});
    const auto archers = Units(world, false, true);
    ASSERT_EQ(archers.size(), 2u);
    for (const Qor::Fighter* unit : archers) {
      const Pieces pieces = Shown(*unit);
      EXPECT_EQ(pieces.helm, level >= 1);
      if (level == 0) atLevelZero = pieces;
      EXPECT_EQ(pieces.weapon, atLevelZero.weapon) << "an archer's weapons stay as its template has them";
      EXPECT_EQ(pieces.shield, atLevelZero.shield);
    }
  }
}

// Every enemy, the boss among them, shows the level's enemy level, whatever the player's own:
// what a player's warrior of that upgrade level shows.
TEST(EquipmentDisplay, EnemiesAndTheBossShowTheLevelsEnemyLevel) {
  const Qor::Content::CatalogueResult loaded = Qor::Content::LoadCatalogue(Qor::Content::DataPath("levels.json"));
  ASSERT_TRUE(loaded.ok) << loaded.error;
  std::vector<int32_t> bossLevels;  // levels won before each of the first two boss levels
  // The index of a level equals the number of levels won before it: index 4 is the fifth level,
  // reached with four won.
  for (size_t i = 0; i < loaded.catalogue.levels.size() && bossLevels.size() < 2; ++i)
    if (!loaded.catalogue.levels[i].boss.empty()) bossLevels.push_back(static_cast<int32_t>(i));
  ASSERT_EQ(bossLevels.size(), 2u);
  for (const int32_t completed : bossLevels) {
    SCOPED_TRACE(completed);
    const int32_t enemyLevel = loaded.catalogue.levels[completed].enemyLevel;
    // Only this copied value leaves the block below, so the player's world is gone before the
    // enemies' world is built.
    Pieces upgraded{};
    {
      ShopWorld player(SavedRun{.warriorLevel = enemyLevel, .archerLevel = 0, .completedLevels = 0, .tutorialDone = true});
      const auto warriors = Units(player, false, false);
      ASSERT_FALSE(warriors.empty());
      upgraded = Shown(*warriors.front());
    }
    // At level 16 the player's warriors carry weapon 5, which tells them apart from enemies of any
    // level below 16.
    ShopWorld world(SavedRun{.warriorLevel = 16, .archerLevel = 0, .completedLevels = completed, .tutorialDone = true});
    // Checked first, so that a wrong level is not mistaken for wrong equipment.
    ASSERT_EQ(Qor::SceneServices::Find<Qor::StageManager>()->EnemyLevel(), enemyLevel);
    const auto melee = Units(world, true, false);
    ASSERT_FALSE(melee.empty());
    bool sawBoss = false;
    for (const Qor::Fighter* unit : melee) {
      EXPECT_EQ(Shown(*unit), upgraded) << (unit->isBoss ? "boss" : "enemy warrior");
      sawBoss = sawBoss || unit->isBoss;
    }
    EXPECT_TRUE(sawBoss) << "these levels hold a boss";
    for (const Qor::Fighter* unit : Units(world, true, true)) EXPECT_TRUE(Shown(*unit).helm);
    for (const Qor::Fighter* unit : Units(world, false, false)) EXPECT_EQ(Shown(*unit), (Pieces{5, true, true}));
  }
}

}  // namespace
