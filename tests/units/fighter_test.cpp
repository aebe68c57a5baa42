// What a unit does by itself: its start and level bonus, targeting, chasing, the contact rule,
// the cooldown and strikes, archers, MoveTo and Celebrate, on the real scene's units.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "content/table_rows.h"
#include "core/save_keys.h"
#include "level/battle_world.h"
#include "platform/collider.h"
#include "platform/log.h"
#include "units/unit_names.h"

namespace {

namespace engine = qor::engine;
using Qor::Fighter;
using test::Enemies;
using test::Players;
namespace Keys = Qor::SaveKeys;

// One frame in seconds at 60 frames per second, also used as the unit of timing tolerance.
constexpr double kFighterFrame = 1.0 / 60.0;

// Ignores height, so a body and a standing unit can be compared by their place on the ground.
float FlatDistanceTo(Fighter& unit, engine::Vec3 p) {
  const engine::Vec3 at = unit.GetTransform().Position();
  return std::hypot(at.x - p.x, at.z - p.z);
}
float Distance(Fighter& a, Fighter& b) { return engine::Distance(a.GetTransform().Position(), b.GetTransform().Position()); }

// Puts `unit` right behind `other`, touching it and no other unit of the army's front row.
void PlaceBehind(Fighter& unit, Fighter& other) {
  // The 0.8 offset along negative z leaves the two overlapping enough for a contact, which the
  // physics reports only in a later frame. Callers therefore advance a little before they look.
  const engine::Vec3 p = other.GetTransform().Position();
  test::Teleport(unit, {p.x, p.y, p.z - 0.8f});
}

TEST(FighterStart, LearnsItsSideCooldownAndSound) {
  test::TestWorld world;
  const std::vector<Fighter*> enemies = Enemies();
  std::vector<Fighter*> all = enemies;
  for (Fighter* p : Players()) all.push_back(p);
  for (Fighter* unit : all) {
    // The side a unit reports must agree with the list it was found in, for both armies.
    EXPECT_EQ(unit->IsEnemy(), std::find(enemies.begin(), enemies.end(), unit) != enemies.end());
    EXPECT_GE(unit->Cooldown(), 0.4f);
    EXPECT_LE(unit->Cooldown(), 1.0f);
    EXPECT_TRUE(unit->AttackSound());
    EXPECT_FALSE(unit->Target());
    EXPECT_FALSE(unit->IsAttacking());
  }
  // Two equal values would mean that the units share one draw and would strike in step.
  EXPECT_NE(Enemies()[0]->Cooldown(), Enemies()[1]->Cooldown()) << "each unit draws its own start cooldown";
}

TEST(FighterLevelBonus, AddsOneBonusToHealthAndDamageBySide) {
  struct Case {
    const char* what;
    test::Stored stored;
    bool enemy, archer;
    int health, damage;
  };
  // The bonus is added to the kind's template values of its side.
  const Qor::UnitStats& warrior = Qor::Content::kUnitKinds[test::kWarriorKind].player;
  const Qor::UnitStats& archer = Qor::Content::kUnitKinds[test::kArcherKind].player;
  const Qor::UnitStats& enemyWarrior = Qor::Content::kUnitKinds[test::kWarriorKind].enemy;
  const Qor::UnitStats& enemyArcher = Qor::Content::kUnitKinds[test::kArcherKind].enemy;
  // The rows also store upgrades that must have no effect, such as WarriorLevel 5 for an archer.
  // An enemy's bonus comes from the levels won: two won means the third level is played, whose
  // EnemyLevel is 1.
  const Case cases[] = {
      {"player warrior, WarriorLevel 4", {{Keys::kWarriorLevel, 4}}, false, false, warrior.health + 4, warrior.damage + 4},
      {"player archer, ArcherLevel 2", {{Keys::kArcherLevel, 2}, {Keys::kArcherCount, 1}}, false, true, archer.health + 2,
       archer.damage + 2},
      {"player archer ignores WarriorLevel", {{Keys::kWarriorLevel, 5}, {Keys::kArcherCount, 1}}, false, true, archer.health,
       archer.damage},
      {"enemy warrior, level 3 (EnemyLevel 1)", {{Keys::kCompletedLevels, 2}}, true, false, enemyWarrior.health + 1,
       enemyWarrior.damage + 1},
      {"enemy archer, level 3 (EnemyLevel 1)", {{Keys::kCompletedLevels, 2}}, true, true, enemyArcher.health + 1,
       enemyArcher.damage + 1},
      {"enemy ignores the player's levels", {{Keys::kWarriorLevel, 7}}, true, false, enemyWarrior.health, enemyWarrior.damage},
  };
  for (const Case& c : cases) {
    // The stored values have to be in place before the units are created, so every row gets a
    // world of its own.
    auto world = test::WorldWith(c.stored);
    const std::vector<Fighter*> units = c.enemy ? Enemies() : Players();
    // Takes the first unit of the wanted kind. The player's archer rows store an archer count of 1
    // so that there is one to find.
    auto it = std::find_if(units.begin(), units.end(), [&](Fighter* u) { return test::IsArcher(*u) == c.archer; });
    ASSERT_NE(it, units.end()) << c.what;
    EXPECT_EQ((*it)->Health(), c.health) << c.what;
    EXPECT_EQ((*it)->Damage(), c.damage) << c.what;
    // The bonus raises the maximum too, so a unit with a bonus still starts at full health.
    EXPECT_EQ((*it)->MaxHealth(), c.health) << c.what;
  }
}

TEST(FighterLevelBonus, BossGainsThreePerCompletedLevel) {
  // The fixture's third level (two won) has a boss on its final stage, stage 3, and EnemyLevel 2.
  const Qor::UnitStats& template_ = Qor::Content::kBoss.stats;
  // The named fixture supplies the levels, so the numbers here do not depend on the game's own
  // level data.
  auto world = std::make_unique<test::ProgressWorld>(test::StoredValues{{Keys::kCompletedLevels, 2}, {Keys::kCurrentStage, 3}},
                                                     "valid.json");
  std::vector<Fighter*> bosses;
  for (Fighter* u : Enemies())
    if (u->isBoss) bosses.push_back(u);
  ASSERT_EQ(bosses.size(), 1u);
  // Two levels won at three points each give 6, not the 2 that EnemyLevel alone would give.
  EXPECT_EQ(bosses[0]->Health(), template_.health + 6);
  EXPECT_EQ(bosses[0]->Damage(), template_.damage + 6);
  for (Fighter* u : Enemies()) {
    if (u->isBoss) continue;
    // The template is looked up by the unit's own kind, so warriors and archers in the group are
    // both held to their own values.
    const Qor::UnitStats& kind = Qor::Content::kUnitKinds[u->kindIndex].enemy;
    EXPECT_EQ(u->Damage(), kind.damage + 2) << "the rest of the final group takes EnemyLevel 2";
  }

  // With no level won the boss keeps its template values.
  world.reset();
  test::TestWorld fresh;
  // This boss is created by hand and gets one frame to run its start before its values are read.
  engine::GameObject& boss = fresh.GetScene().Instantiate(*fresh.GetGame().Content().boss, {0, 0, 5}, {});
  fresh.Advance(kFighterFrame);
  EXPECT_EQ(boss.GetComponent<Fighter>()->Health(), template_.health);
  EXPECT_EQ(boss.GetComponent<Fighter>()->Damage(), template_.damage);
}

class FighterTest : public ::testing::Test {
 protected:
  // Held by pointer so that a derived fixture can drop this world and build one from other stored
  // values. The test library makes a new fixture for each test, so nothing carries over between
  // them.
  std::unique_ptr<test::TestWorld> world = std::make_unique<test::TestWorld>();
  // Releases the units, which until then hold their places and pick no targets.
  void Start() { test::Battle().StartBattle(); }
  void Advance(double s) { world->Advance(s); }
};

TEST_F(FighterTest, StoppedUnitsPickNoTarget) {
  Fighter& player = *Players()[0];
  ASSERT_TRUE(player.IsHolding()) << "units stand until a battle releases them";
  // Asks for a target directly, which shows that the refusal lies in the unit itself and not
  // merely in nobody asking.
  player.AcquireTarget();
  EXPECT_FALSE(player.Target());
  Advance(1);
  EXPECT_EQ(Enemies().size(), 2u);
  for (Fighter* u : Players()) EXPECT_EQ(u->Health(), u->MaxHealth());
}

TEST_F(FighterTest, MeleeChasesAndStrikesOnlyAfterContact) {
  Start();
  for (Fighter* p : Players()) {
    // Has to stop the test on failure, because the unit behind the target is dereferenced just
    // below.
    ASSERT_TRUE(p->Target());
    EXPECT_FALSE(p->IsAttacking()) << "a melee unit does not attack before it touches";
    EXPECT_TRUE(p->TargetUnit()->IsEnemy());
  }
  for (Fighter* e : Enemies()) EXPECT_FALSE(e->TargetUnit()->IsEnemy());
  // Gives the agents a few frames to pick up speed before velocity and the run flag are read.
  Advance(0.2);
  Fighter& walker = *Players()[0];
  EXPECT_GT(walker.navAgent->Velocity().SqrLength(), 0.0f);
  EXPECT_TRUE(walker.bodyAnimator->GetBool(Qor::UnitNames::kRunFlag));
  // Set each frame from where the target stood before the crowd moved it on.
  EXPECT_LT(engine::Distance(walker.navAgent->Destination(), walker.Target()->Position()), 0.1f)
      << "the chase follows the target";

  // Until the first contact nobody loses health.
  const auto anyAttacking = [] {
    for (Fighter* u : Players())
      if (u->IsAttacking()) return true;
    return false;
  };
  // Steps until the first contact, for at most 20 s, and stops there, so the health check that
  // follows sees the moment before any strike could land.
  ASSERT_TRUE(world->Until(anyAttacking, 20));
  for (Fighter* u : Enemies()) EXPECT_EQ(u->Health(), u->MaxHealth());
  Fighter* attacker = nullptr;
  for (Fighter* u : Players())
    if (u->IsAttacking()) attacker = u;
  EXPECT_LT(Distance(*attacker, *attacker->TargetUnit()), 1.15f) << "engaged only on touching";
  // The first strike comes once the start cooldown has run out, and lands 0.2 s later.
  Fighter& target = *attacker->TargetUnit();
  const int health = target.Health();
  const double engagedAt = world->Now();
  // Still the full start cooldown, since it does not run down while a unit only chases.
  const float cooldown = attacker->Cooldown();
  ASSERT_TRUE(world->Until([&] { return attacker->bodyAnimator->CurrentState() == "Attack"; }, 2));
  // Two frames of slack cover the frame in which the countdown ends and the separate frame in
  // which the strike begins.
  EXPECT_NEAR(world->Now() - engagedAt, cooldown, 2 * kFighterFrame);
  // The waits of 0.15 s and 0.05 s add up to the strike's delay of 0.2 s, so the target is seen
  // unhurt just before the hit and hurt right at it.
  Advance(0.15);
  EXPECT_EQ(target.Health(), health);
  Advance(0.05);
  EXPECT_EQ(target.Health(), health - attacker->Damage());
}

TEST_F(FighterTest, ContactRuleEngagesTheOtherSideOnlyAndIgnoresHolding) {
  Fighter& player = *Players()[0];
  Fighter& friendUnit = *Players()[1];
  Fighter& enemy = *Enemies()[0];
  PlaceBehind(friendUnit, player);
  // Three frames, enough for the physics to report the contact but far too few for a strike to
  // land.
  Advance(0.05);
  EXPECT_FALSE(player.IsAttacking()) << "a unit of its own side does nothing";
  EXPECT_FALSE(player.Target());

  ASSERT_TRUE(player.IsHolding());
  // The friend steps away, so the enemy touches the player alone.
  const engine::Vec3 p = player.GetTransform().Position();
  test::Teleport(friendUnit, {p.x + 3, p.y, p.z});
  PlaceBehind(enemy, player);
  Advance(0.05);
  EXPECT_TRUE(player.IsAttacking()) << "contact engages even while stopped";
  EXPECT_EQ(player.TargetUnit(), &enemy);
  EXPECT_TRUE(enemy.IsAttacking());
  EXPECT_EQ(enemy.TargetUnit(), &player);
  // The transform that is chased and the unit that is struck are read separately, and both must
  // name the same player.
  EXPECT_EQ(enemy.Target(), &player.GetTransform());
}

TEST_F(FighterTest, EveryNewContactRetargetsButAnOldOneDoesNot) {
  Fighter& player = *Players()[0];
  Fighter& first = *Enemies()[0];
  Fighter& second = *Enemies()[1];
  // The second enemy comes first on purpose: a rule that preferred the order of the list, or kept
  // the first contact, would give a different result below.
  PlaceBehind(second, player);
  Advance(0.05);
  ASSERT_EQ(player.TargetUnit(), &second);
  const engine::Vec3 p = player.GetTransform().Position();
  // Placed at the player's side, so that it touches the player while the second enemy still does.
  test::Teleport(first, {p.x - 0.8f, p.y, p.z});
  Advance(0.05);
  EXPECT_EQ(player.TargetUnit(), &first) << "the latest contact is the target";

  // Its target dies; when the cooldown runs out it picks the only enemy left, which is already
  // touching it: no new contact begins, so it does not engage and only walks into it.
  player.SetHolding(false);
  // The player was released first because a holding unit picks no target, and it would never turn
  // to the second enemy.
  test::Kill(first);
  ASSERT_TRUE(world->Until([&] { return !player.IsAttacking(); }, 3));
  EXPECT_EQ(player.TargetUnit(), &second);
  // A dead target is noticed only when the cooldown has run out, so the switch happens at exactly
  // zero.
  EXPECT_EQ(player.Cooldown(), 0.0f);
  const int health = second.Health();
  int framesTouching = 0;
  // Stepped by single frames so that an attack lasting just one frame would be caught. The loop
  // ends after 60 frames or once the two have drifted 1.1 apart, where a new contact could begin.
  while (framesTouching < 60 && Distance(player, second) < 1.1f) {
    world->GetGame().Frame();
    ++framesTouching;
    EXPECT_FALSE(player.IsAttacking()) << "frame " << framesTouching;
  }
  // Without a minimum the loop could end at once and prove nothing.
  EXPECT_GE(framesTouching, 10) << "they kept touching for a while";
  EXPECT_EQ(second.Health(), health);
}

TEST_F(FighterTest, CooldownRunsOnlyWhileAttackingAndStrikesEveryAttackTimer) {
  Fighter& player = *Players()[0];
  Fighter& enemy = *Enemies()[0];
  const float startCooldown = player.Cooldown();
  Advance(0.5);
  // Exact equality is right here: the value must not have been touched at all in half a second.
  EXPECT_EQ(player.Cooldown(), startCooldown) << "no countdown while not attacking";

  enemy.SetHealth(100000);  // survives every strike here
  std::vector<double> strikes;
  int lastHealth = enemy.Health();
  PlaceBehind(enemy, player);
  // Six seconds of single frames, so a strike is dated to the frame in which it lands.
  for (int i = 0; i < 60 * 6; ++i) {
    world->GetGame().Frame();
    // Strikes land 0.2 s after they begin; only this player hits the enemy here.
    if (enemy.Health() != lastHealth) {
      // Taking off the delay gives the time the strike began. The delay is the same for all of
      // them, so the gaps between strikes are not affected.
      strikes.push_back(world->Now() - 0.2);
      EXPECT_EQ(lastHealth - enemy.Health(), player.Damage());
      lastHealth = enemy.Health();
    }
  }
  // A frame either counts down or strikes, so a strike comes a frame after the countdown has
  // reached zero; summed single-precision frame times can make the countdown take one more.
  ASSERT_GE(strikes.size(), 4u);
  for (size_t i = 1; i < strikes.size(); ++i) {
    // For an attack timer of 1.2 s the accepted gap runs from 1.1999 s to about 1.2334 s: the
    // timer itself, two frames of 0.0167 s and a small rounding margin.
    EXPECT_GE(strikes[i] - strikes[i - 1], player.AttackTimer() - 1e-4) << "strike " << i;
    EXPECT_LE(strikes[i] - strikes[i - 1], player.AttackTimer() + 2 * kFighterFrame + 1e-4) << "strike " << i;
  }
}

TEST_F(FighterTest, LaggingFillFollowsTheBarAtTwoThirdsPerSecond) {
  Fighter& player = *Players()[0];
  player.TakeDamage(player.MaxHealth() / 2);
  ASSERT_FLOAT_EQ(player.healthBar->value, 0.5f);
  // Falling from 1 to 0.5 at two thirds per second takes 0.75 s. After 0.7 s the fill stands near
  // 0.533, and the next wait carries it past the mark.
  Advance(0.7);
  EXPECT_GT(player.healthLag->fillAmount, 0.5f);
  Advance(0.0667);
  EXPECT_LE(player.healthLag->fillAmount, 0.5f);
  // One frame's fall is 0.0167 / 1.5, about 0.0111, so the fill may stop as low as 0.4889 but no
  // lower.
  EXPECT_GT(player.healthLag->fillAmount, 0.5f - kFighterFrame / 1.5f) << "below by less than one frame's fall";
  Advance(0.5);
  EXPECT_GT(player.healthLag->fillAmount, 0.5f - kFighterFrame / 1.5f) << "and then it stays";
}

TEST_F(FighterTest, MoveToLeavesTheFightAndWalksAfterPointSixSeconds) {
  Start();
  // The chase must be under way, so that the destination saved below is really that of an enemy.
  Advance(0.3);
  Fighter& player = *Players()[0];
  const engine::Vec3 chased = player.navAgent->Destination();
  // The enemies are sent to the stage's far end, so that none reaches the walker on its way.
  for (Fighter* enemy : Enemies()) test::Teleport(*enemy, enemy->GetTransform().Position() + engine::Vec3{0, 0, 6});
  const engine::Vec3 place = player.GetTransform().Position() + engine::Vec3{2, 0, -3};
  player.MoveTo(place);
  EXPECT_FALSE(player.Target());
  EXPECT_FALSE(player.IsAttacking());
  // With any stopping distance left from the chase the unit would halt short of the point.
  EXPECT_EQ(player.navAgent->stoppingDistance, 0.0f);
  // The two waits add up to 0.6 s and so look at the destination on both sides of the change.
  Advance(0.55);
  EXPECT_EQ(player.navAgent->Destination(), chased) << "for 0.6 s the old destination holds";
  Advance(0.05);
  EXPECT_EQ(player.navAgent->Destination(), place);
  // A unit already at its target stands still until the new path starts it off.
  ASSERT_TRUE(world->Until([&] { return player.navAgent->Velocity().SqrLength() > 0; }, 1));
  // Waiting for a standstill means something only after the unit has been seen moving, since it
  // also stands still before the new path starts.
  ASSERT_TRUE(world->Until([&] { return player.navAgent->Velocity().SqrLength() == 0; }, 10));
  const engine::Vec3 at = player.GetTransform().Position();
  EXPECT_LT(std::hypot(at.x - place.x, at.z - place.z), 0.2f) << "it stops on the point";
}

TEST_F(FighterTest, CelebrateStopsAndCheersFromARandomPoint) {
  Start();
  Advance(0.3);
  // A set drops equal values, so its size matches the number of units only if all of them drew
  // different starting points.
  std::set<float> starts;
  for (Fighter* u : Players()) {
    u->Celebrate();
    EXPECT_FALSE(u->Target());
    EXPECT_FALSE(u->IsAttacking());
    // Read with no frame in between: the agent must stop within the call and not coast to a halt.
    EXPECT_EQ(u->navAgent->Velocity().SqrLength(), 0.0f);
    EXPECT_EQ(u->bodyAnimator->CurrentState(), Qor::UnitNames::kCheerState);
    EXPECT_GE(u->bodyAnimator->NormalizedTime(), 0.0f);
    EXPECT_LE(u->bodyAnimator->NormalizedTime(), 0.7f);
    EXPECT_TRUE(u->bodyAnimator->IsTriggerSet(Qor::UnitNames::kCheerTrigger));
    starts.insert(u->bodyAnimator->NormalizedTime());
  }
  EXPECT_EQ(starts.size(), Players().size());
  const engine::Vec3 at = Players()[0]->GetTransform().Position();
  Advance(1);
  // Exact equality, since even a slow slide during the cheer would be wrong.
  EXPECT_EQ(Players()[0]->GetTransform().Position(), at);
  EXPECT_EQ(Players()[0]->bodyAnimator->CurrentState(), Qor::UnitNames::kCheerState);
}

TEST_F(FighterTest, TargetWhoseObjectIsGoneIsLostAndReplaced) {
  // As when the army is re-created: the enemies' targets are destroyed under them.
  Start();
  Fighter& enemy = *Enemies()[0];
  Fighter& doomed = *enemy.TargetUnit();
  // The object goes before the army's list is told, so the enemy has to notice the loss through
  // its own reference and not through a message from the army.
  world->GetScene().DestroyNow(doomed.Object());
  test::Army().RemoveUnit(&doomed);
  // Empty at once, before any frame has run.
  EXPECT_FALSE(enemy.Target());
  Advance(kFighterFrame);
  ASSERT_TRUE(enemy.Target()) << "a chaser whose target is gone picks another";
  EXPECT_EQ(enemy.TargetUnit(), Players()[0]);

  // An attacker notices when its cooldown runs out.
  Fighter& player = *Players()[0];
  Fighter& attacker = *Enemies()[1];
  PlaceBehind(attacker, player);
  Advance(0.05);
  ASSERT_TRUE(attacker.IsAttacking());
  // Short enough to keep the test quick, yet long enough for the player to be replaced before the
  // attacker looks at its target again.
  attacker.SetCooldown(0.3f);
  Fighter& replacement =
      *world->GetScene().Instantiate(*test::Battle().playerTemplates[test::kWarriorKind], player.GetTransform().Position() + engine::Vec3{0, 0, -6}, {})
           .GetComponent<Fighter>();
  // Joins before the old player is removed, so the army has a unit throughout. An empty army would
  // mean defeat, which stops the enemies.
  test::Army().Join(replacement);
  world->GetScene().DestroyNow(player.Object());
  test::Army().RemoveUnit(&player);
  attacker.SetHolding(false);
  // The replacement stands 6 behind the old place, out of touch, so this change of target comes
  // from the expired cooldown and not from a contact.
  ASSERT_TRUE(world->Until([&] { return attacker.TargetUnit() == &replacement; }, 1));
  EXPECT_FALSE(attacker.IsAttacking()) << "a melee unit engages its new target only on contact";
}

TEST_F(FighterTest, ChaserWalksToADeadTargetUntilItsBodyIsRemoved) {
  Start();
  Fighter& chaser = *Players()[0];
  Fighter& doomed = *chaser.TargetUnit();
  Fighter* other = Enemies()[0] == &doomed ? Enemies()[1] : Enemies()[0];
  // The other enemy stands aside, out of everyone's way.
  const engine::Vec3 at = other->GetTransform().Position();
  test::Teleport(*other, {at.x + 12, at.y, at.z});
  // Celebrating drops its target and stops it, so it cannot walk back and touch the chaser. It
  // remains a living enemy that can be chosen later.
  other->Celebrate();
  Advance(0.2);
  test::Kill(doomed);
  const engine::Vec3 body = doomed.GetTransform().Position();
  // Bodies are removed 10 s after death: 9.5 s is still before that, and the 0.6 s further down
  // brings the total to 10.1 s.
  Advance(9.5);
  EXPECT_EQ(chaser.TargetUnit(), &doomed) << "a chaser that never touched its target keeps it";
  EXPECT_FALSE(chaser.IsAttacking());
  // The chaser keeps walking although its target is dead, because only an attacker's expired
  // cooldown makes it check for death.
  EXPECT_LT(FlatDistanceTo(chaser, body), 1.0f) << "it walked to the body";
  Advance(0.6);
  EXPECT_EQ(chaser.TargetUnit(), other) << "once the body is gone it picks a new target";
}

TEST_F(FighterTest, EnemyRetargetsWhenItsTargetDiesAndNotWhenAllAreGone) {
  Start();
  Fighter& enemy = *Enemies()[0];
  Fighter& first = *Players()[0];
  Fighter& second = *Players()[1];
  PlaceBehind(enemy, first);
  Advance(0.05);
  ASSERT_EQ(enemy.TargetUnit(), &first);
  test::Kill(first);
  // Retargeting waits for the enemy's cooldown, so it is awaited with a limit and not expected in
  // the next frame.
  ASSERT_TRUE(world->Until([&] { return enemy.TargetUnit() != &first; }, 3));
  EXPECT_EQ(enemy.TargetUnit(), &second);
  test::Kill(second);
  // No frame has run since the kill, so the defeat is handled inside the last player's death.
  EXPECT_TRUE(enemy.IsHolding()) << "the defeat stopped every enemy";
  Advance(2);
  EXPECT_FALSE(enemy.Target());
  EXPECT_FALSE(enemy.IsAttacking());
}

TEST_F(FighterTest, BossWritesItsContactLine) {
  std::vector<std::string> lines;
  // The capture writes into a local vector, so it has to be taken off again before the test ends.
  engine::Log::SetCapture([&](engine::LogLevel, std::string_view line) { lines.emplace_back(line); });
  Fighter& boss = *world->GetScene().Instantiate(*world->GetGame().Content().boss, {0, 0, 5}, {}).GetComponent<Fighter>();
  Advance(kFighterFrame);
  // Moved well aside so that the boss touches one player only; a second contact could write a
  // second line.
  test::Teleport(*Players()[1], {6, 0, -4.5f});
  PlaceBehind(boss, *Players()[0]);
  Advance(0.05);
  engine::Log::SetCapture(nullptr);
  EXPECT_TRUE(boss.IsAttacking());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), Qor::UnitNames::kBossContactLine), 1);
}

class ArcherTest : public FighterTest {
 protected:
  // The base fixture has already built its default world by the time this runs, so that one is
  // replaced here before the test body starts.
  void SetUp() override {
    world.reset();  // one game at a time
    world = test::WorldWith({{Keys::kArcherCount, 1}, {Keys::kWarriorCount, 0}});
  }
};

TEST_F(ArcherTest, ShootsFromWhereItStandsFacingItsTarget) {
  ASSERT_EQ(Players().size(), 1u);
  Fighter& archer = *Players()[0];
  ASSERT_TRUE(test::IsArcher(archer));
  const engine::Vec3 stand = archer.GetTransform().Position();
  Start();
  EXPECT_TRUE(archer.IsAttacking()) << "an archer attacks as soon as it has a target";
  Fighter& target = *archer.TargetUnit();
  const int health = target.Health();
  // Read right after the start, before any frame has taken time off it.
  const float cooldown = archer.Cooldown();
  engine::ParticleEffect& shot = *archer.shotEffect;
  engine::SoundSource& bow = *archer.AttackSound();
  const double started = world->Now();
  ASSERT_TRUE(world->Until([&] { return shot.playCount > 0; }, 2));
  // The countdown begins with the battle itself, because an archer needs no contact to attack.
  EXPECT_NEAR(world->Now() - started, cooldown, 2 * kFighterFrame);
  EXPECT_EQ(archer.bodyAnimator->CurrentState(), "Shoot");
  EXPECT_EQ(bow.playCount, 1);
  EXPECT_GE(bow.pitch, 0.8f);
  EXPECT_LE(bow.pitch, 1.1f);
  const engine::Vec3 toTarget = (target.GetTransform().Position() - archer.GetTransform().Position()).Normalized();
  // Both vectors have length 1, so the dot product is the cosine of the angle between them; 0.999
  // allows about 2.6 degrees.
  EXPECT_GT(engine::Dot(archer.GetTransform().Forward(), toTarget), 0.999f);
  // The shot effect plays when the strike begins, and the damage follows 0.2 s later as it does
  // for a melee unit.
  Advance(0.2);
  EXPECT_EQ(target.Health(), health - archer.Damage());
  const engine::Vec3 now = archer.GetTransform().Position();
  EXPECT_LT(std::hypot(now.x - stand.x, now.z - stand.z), 0.05f) << "archers do not walk";
}

TEST_F(ArcherTest, NewTargetIsShotInTheFrameAfterTheOldOneIsFoundDead) {
  Fighter& archer = *Players()[0];
  Start();
  Fighter& first = *archer.TargetUnit();
  // The other enemies stand where they are: one that walked up and touched the archer would
  // retarget it by contact before its cooldown ran out and it found the first one dead.
  for (Fighter* enemy : Enemies())
    if (enemy != &first) enemy->Celebrate();
  test::Kill(first);
  engine::ParticleEffect& shot = *archer.shotEffect;
  ASSERT_TRUE(world->Until([&] { return archer.TargetUnit() != &first; }, 2));
  EXPECT_EQ(shot.playCount, 0) << "the dead target was dropped without a shot";
  // Still zero because no shot was fired to start it again, which is why the new target can be
  // shot without another wait.
  EXPECT_EQ(archer.Cooldown(), 0.0f);
  EXPECT_TRUE(archer.IsAttacking());
  // Exactly one frame: a longer wait would also pass if the archer began a whole new cooldown.
  world->GetGame().Frame();
  EXPECT_EQ(shot.playCount, 1);
}

}  // namespace
