#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "content/table_rows.h"
#include "core/save_keys.h"
#include "core/scene_services.h"
#include "level/player_army.h"
#include "level/progress_world.h"
#include "level/stage.h"
#include "level/stage_manager.h"
#include "units/enemy_marker.h"
#include "units/fighter.h"

namespace {

using qor::engine::Vec3;
using test::ProgressWorld;
namespace Keys = Qor::SaveKeys;

Qor::PlayerArmy& Army() { return *Qor::SceneServices::Find<Qor::PlayerArmy>(); }
Qor::Stage& Stage() { return *Qor::SceneServices::Find<Qor::StageManager>()->CurrentStage(); }

// Each listed unit stands on the place of its index, and is a warrior or an archer as given.
void ExpectOnPlaces(const std::vector<bool>& archers) {
  Qor::PlayerArmy& army = Army();
  ASSERT_EQ(army.Units().Count(), static_cast<int>(archers.size()));
  for (size_t i = 0; i < archers.size(); ++i) {
    SCOPED_TRACE("unit " + std::to_string(i));
    Qor::Fighter* unit = army.Units()[static_cast<int>(i)];
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(test::IsArcher(*unit), archers[i]);
    EXPECT_EQ(unit->Object().GetComponent<Qor::EnemyMarker>(), nullptr);
    const Vec3 place = Stage().playerPoints[i]->Position();
    EXPECT_NEAR(unit->GetTransform().Position().x, place.x, 0.05f);
    EXPECT_NEAR(unit->GetTransform().Position().z, place.z, 0.05f);
  }
}

TEST(PlayerArmy, NewPlayerHasTwoWarriorsOnTheFirstTwoPlaces) {
  ProgressWorld world({});
  EXPECT_EQ(Army().Count(test::kWarriorKind), 2);
  EXPECT_EQ(Army().Count(test::kArcherKind), 0);
  EXPECT_EQ(Army().FieldedUnits(), 2);
  ExpectOnPlaces({false, false});
  // Standing in the crowd between battles, they keep their places.
  world.Advance(2.0);
  ExpectOnPlaces({false, false});
  // Nothing is stored until the player buys.
  EXPECT_FALSE(world.Save().Has(Keys::kWarriorCount));
  // Units face along +Z, towards the enemies.
  const Vec3 forward = Army().Units()[0]->GetTransform().Rotation().Rotate({0, 0, 1});
  EXPECT_NEAR(forward.z, 1.0f, 1e-4f);
}

TEST(PlayerArmy, AStoredZeroWarriorsStaysZero) {
  ProgressWorld world({{Keys::kWarriorCount, 0}, {Keys::kArcherCount, 2}});
  EXPECT_EQ(Army().Count(test::kWarriorKind), 0);
  ExpectOnPlaces({true, true});
}

TEST(PlayerArmy, AddingAUnitUsesTheNextPlaceAndStoresBothCounts) {
  ProgressWorld world({{Keys::kWarriorCount, 2}, {Keys::kArcherCount, 1}});
  ExpectOnPlaces({false, false, true});
  Army().AddUnit(test::kWarriorKind);
  ExpectOnPlaces({false, false, true, false});
  EXPECT_EQ(Army().FieldedUnits(), 4);
  world.Advance(1.0 / 60.0);
  EXPECT_EQ(world.Save().GetInt(Keys::kWarriorCount, -1), 3);
  EXPECT_EQ(world.Save().GetInt(Keys::kArcherCount, -1), 1);
  Army().AddUnit(test::kArcherKind);
  ExpectOnPlaces({false, false, true, false, true});
  world.Advance(1.0 / 60.0);
  EXPECT_EQ(world.Save().GetInt(Keys::kArcherCount, -1), 2);
  // A new process finds what was bought, warriors first.
  world.Restart();
  ExpectOnPlaces({false, false, false, true, true});
}

TEST(PlayerArmy, RespawnAfterLossesBringsBackTheWholeArmyFromTheFirstPlace) {
  ProgressWorld world({{Keys::kWarriorCount, 3}, {Keys::kArcherCount, 2}});
  Qor::PlayerArmy& army = Army();
  std::vector<qor::engine::Ref<Qor::Fighter>> old(army.Units().begin(), army.Units().end());
  // Two losses: they leave the list, the counts stay.
  army.RemoveUnit(old[0].Get());
  army.RemoveUnit(old[3].Get());
  army.RemoveUnit(old[3].Get());  // not listed any more: nothing happens
  EXPECT_EQ(army.Units().Count(), 3);
  EXPECT_EQ(army.FieldedUnits(), 5);
  army.Respawn();
  ExpectOnPlaces({false, false, false, true, true});
  for (const auto& unit : army.Units())
    EXPECT_EQ(std::count(old.begin(), old.end(), unit), 0) << "every unit is a new one";
  // The replaced units linger to the end of the frame, then go. (The two lost ones are left to
  // their own death, which removes their bodies later.)
  for (const auto& unit : old) EXPECT_TRUE(unit);
  world.Advance(1.0 / 60.0);
  for (int i : {1, 2, 4}) EXPECT_FALSE(old[i]) << "replaced unit " << i << " is gone";
  EXPECT_EQ(army.Units().Count(), 5);
}

TEST(PlayerArmy, RandomUnitPicksAnyLivingUnitAndNoneFromAnEmptyArmy) {
  {
    ProgressWorld world({{Keys::kWarriorCount, 2}, {Keys::kArcherCount, 2}});
    std::set<Qor::Fighter*> picked;
    for (int i = 0; i < 200; ++i) picked.insert(Army().RandomUnit());
    EXPECT_EQ(picked.size(), 4u);
  }
  ProgressWorld empty({{Keys::kWarriorCount, 0}});
  EXPECT_EQ(Army().Units().Count(), 0);
  EXPECT_EQ(Army().RandomUnit(), nullptr);
}

TEST(PlayerArmy, AFullArmyFillsEveryPlaceAndStaysAtTheCap) {
  ProgressWorld world({{Keys::kWarriorCount, Qor::kArmyCap - 15}, {Keys::kArcherCount, 15}});
  std::vector<bool> kinds(Qor::kArmyCap - 15, false);
  kinds.resize(Qor::kArmyCap, true);
  ExpectOnPlaces(kinds);
  world.Advance(2.0);
  ExpectOnPlaces(kinds);
  EXPECT_EQ(Army().FieldedUnits(), Qor::kArmyCap);
  std::set<std::pair<int, int>> spots;
  for (const auto& unit : Army().Units()) {
    const Vec3 p = unit->GetTransform().Position();
    spots.insert({static_cast<int>(std::lround(p.x * 10)), static_cast<int>(std::lround(p.z * 10))});
  }
  EXPECT_EQ(spots.size(), static_cast<size_t>(Qor::kArmyCap)) << "no two units share a place";
  // The shop refuses more; the army itself never reads past its places.
  Army().Respawn();
  EXPECT_EQ(Army().FieldedUnits(), Qor::kArmyCap);
  EXPECT_EQ(Army().Units().Count(), Qor::kArmyCap);
}

}  // namespace
