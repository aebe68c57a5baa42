// Health, hit flash, death and the inert body, coins and the destroy delays, on the real scene's
// units of the first level before any battle starts.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "content/unit_kinds.h"
#include "economy/wallet.h"
#include "level/battle_world.h"
#include "platform/audio_recorder.h"
#include "platform/collider.h"
#include "screens/result_screen.h"
#include "units/unit_names.h"

namespace {

using Qor::Fighter;
using test::Enemies;
using test::Players;

class UnitHealthTest : public ::testing::Test {
 protected:
  test::TestWorld world;
  // Declared after the world, because members are set up in that order and the controller exists
  // only once the world is built.
  Qor::BattleController& battle = test::Battle();

  // Returns the bare pointer so that textures are compared by identity; it is null when the
  // material has no texture.
  const qor::engine::Texture* MainTexture(Fighter& unit) {
    return unit.bodyRenderer->CurrentMaterial()->mainTexture.get();
  }
  // As the tests use them, 0 and 1 are the enemy's normal and hit textures, 2 and 3 the player's.
  const qor::engine::Texture* Texture(int index) { return battle.skins.textures[index].get(); }
  // Counts from the start of the world, which is new for each test, so the tests can expect plain
  // totals.
  int CoinSounds() { return battle.coinSound->playCount; }
  int DeathSounds() { return battle.deathSound->playCount; }
  int Balance() { return Qor::SceneServices::Find<Qor::Wallet>()->Balance(); }
};

TEST_F(UnitHealthTest, HitLowersHealthSetsTheBarAndFlashes) {
  Fighter& player = *Players()[0];
  const int32_t full = Qor::Content::kUnitKinds[player.kindIndex].player.health;
  ASSERT_EQ(player.MaxHealth(), full) << "the template value on a new save";
  EXPECT_FALSE(player.healthBar->Object().ActiveSelf()) << "the bar is hidden until the first hit";
  player.TakeDamage(full / 4);
  // The division drops the remainder, so the expected value repeats it: a full health of 10 loses
  // 2 and leaves 8, a bar of 0.8.
  EXPECT_EQ(player.Health(), full - full / 4);
  EXPECT_FLOAT_EQ(player.healthBar->value, static_cast<float>(full - full / 4) / static_cast<float>(full));
  EXPECT_TRUE(player.healthBar->Object().ActiveInScene());
  EXPECT_EQ(MainTexture(player), Texture(3)) << "a player unit flashes with its hit texture";
  // The two waits make 0.15 s, one look before the flash ends and one right at its end.
  world.Advance(0.13);
  EXPECT_EQ(MainTexture(player), Texture(3));
  world.Advance(0.02);
  EXPECT_EQ(MainTexture(player), Texture(2)) << "0.15 s after the hit the normal texture is back";

  Fighter& enemy = *Enemies()[0];
  enemy.TakeDamage(1);
  EXPECT_EQ(MainTexture(enemy), Texture(1));
  world.Advance(0.15);
  EXPECT_EQ(MainTexture(enemy), Texture(0));
  // Only this unit's own material changed; every enemy wears the enemy texture from the start.
  EXPECT_EQ(MainTexture(*Enemies()[1]), Texture(0));
  EXPECT_EQ(MainTexture(*Players()[1]), Texture(2));
}

TEST_F(UnitHealthTest, HitThatLeavesExactlyZeroKillsAndTheBodyGoesInert) {
  Fighter& enemy = *Enemies()[0];
  const int before = Balance();
  // Exactly the remaining health, the edge between a hit and a kill. The checks up to the first
  // wait run without a frame, so they must hold as soon as the call returns.
  enemy.TakeDamage(enemy.Health());
  EXPECT_EQ(enemy.Health(), 0);
  EXPECT_TRUE(enemy.IsDead());
  EXPECT_FALSE(test::CurrentStage().Enemies().Contains(&enemy));
  EXPECT_TRUE(enemy.navAgent->isStopped);
  EXPECT_FALSE(enemy.navAgent->Enabled());
  EXPECT_FALSE(enemy.Object().GetComponent<qor::engine::CapsuleCollider>()->Enabled());
  EXPECT_FALSE(enemy.innerCollider->ActiveSelf());
  EXPECT_EQ(enemy.bodyRenderer->CurrentMaterial(), battle.skins.death.get());
  EXPECT_FALSE(enemy.healthBar->Object().ActiveSelf()) << "the bar is hidden at death";
  EXPECT_EQ(enemy.bodyAnimator->CurrentState(), "Death") << "the body lies still in its death from the moment it falls";
  EXPECT_EQ(Balance(), before + Qor::BattleController::kCoinsPerKill);
  EXPECT_EQ(CoinSounds(), 1);

  world.Advance(0.1);
  EXPECT_EQ(enemy.bodyAnimator->CurrentState(), "Death");
  // Now 0.2 s after the hit, past the end of the flash, which for a dead unit must not bring the
  // normal texture back.
  world.Advance(0.1);
  EXPECT_EQ(MainTexture(enemy), nullptr) << "the flash leaves a dead body's material without a texture";
}

TEST_F(UnitHealthTest, TwoStrikesInOneFrameKillOnce) {
  Fighter& enemy = *Enemies()[0];
  Fighter& attackerA = *Players()[0];
  Fighter& attackerB = *Players()[1];
  // Low enough for the two strikes together to kill; both are started in the same frame and so
  // land in the same one.
  enemy.SetHealth(3);
  const int before = Balance();
  attackerA.StrikeAfterDelay(&enemy);
  attackerB.StrikeAfterDelay(&enemy);
  world.Advance(0.25);
  EXPECT_TRUE(enemy.IsDead());
  // Health is not held at zero, so the damage of both strikes can be read from it.
  EXPECT_EQ(enemy.Health(), 3 - attackerA.Damage() - attackerB.Damage()) << "the second strike still lands";
  EXPECT_EQ(Balance(), before + Qor::BattleController::kCoinsPerKill);
  EXPECT_EQ(CoinSounds(), 1);
  EXPECT_EQ(DeathSounds(), 1) << "a body falls once";
  int bursts = 0;
  // Counts the bursts in the scene itself, skipping those already marked as destroyed, since a
  // second burst would not show in the balance.
  for (const auto& object : world.GetScene().Objects())
    if (object->Name() == "CoinBurst" && !object->IsDestroyed()) ++bursts;
  EXPECT_EQ(bursts, 1);
}

TEST_F(UnitHealthTest, DeadPlayerPaysNothingAndShadowTakesItsTrigger) {
  Fighter& player = *Players()[0];
  // The templates have no shadow; one given to this unit takes the shadow's death trigger.
  auto& shadow = player.Object().AddComponent<qor::engine::Animator>();
  player.shadowAnimator = &shadow;
  const int before = Balance();
  test::Kill(player);
  EXPECT_TRUE(player.IsDead());
  EXPECT_FALSE(test::Army().Units().Contains(&player));
  EXPECT_EQ(Balance(), before);
  EXPECT_EQ(CoinSounds(), 0);
  EXPECT_TRUE(shadow.IsTriggerSet(Qor::UnitNames::kShadowDeathTrigger));
}

TEST_F(UnitHealthTest, BothSidesFallWithTheDeathSoundOursHigher) {
  std::vector<qor::test::AudioRecorder::Request> played;
  {
    // Listens only inside this block, so the recorded sounds are copied out before it goes.
    qor::test::AudioRecorder recorder;
    test::Kill(*Players()[0]);
    test::Kill(*Enemies()[0]);
    played = recorder.Sounds();
  }
  std::vector<float> deaths;  // pitches, ours first
  // An enemy's death also plays the coin sound, so the list is narrowed to the death sound. The
  // order of the kills puts the player's pitch first.
  for (const auto& request : played)
    if (request.name == battle.deathSound->sound) deaths.push_back(request.pitch);
  ASSERT_EQ(deaths.size(), 2u);
  EXPECT_GT(deaths[0], deaths[1]);
}

TEST_F(UnitHealthTest, CoinBurstGoesAfterTwoSecondsAndTheBodyAfterTen) {
  Fighter& enemy = *Enemies()[0];
  // Turns false once the object is destroyed, so it can still be asked at the end, when the plain
  // reference to the enemy may no longer be used.
  const qor::engine::Ref<Fighter> body(&enemy);
  test::Kill(enemy);
  ASSERT_TRUE(world.Shown("CoinBurst"));
  // The waits add up to 1.95 s and 2.05 s around the burst's end, then 9.85 s and 10.05 s around
  // the body's.
  world.Advance(1.95);
  EXPECT_TRUE(world.Shown("CoinBurst"));
  world.Advance(0.1);
  EXPECT_FALSE(world.Shown("CoinBurst"));
  world.Advance(7.8);
  EXPECT_TRUE(body) << "the body stays for 10 s";
  world.Advance(0.2);
  EXPECT_FALSE(body);
}

TEST_F(UnitHealthTest, KillPlaysTheCoinSoundThroughTheBackendAndTheBurst) {
  // Headless nothing mixes the sound; a backend plugged in hears every play with its pitch.
  std::vector<qor::test::AudioRecorder::Request> played;
  {
    qor::test::AudioRecorder recorder;
    test::Kill(*Enemies()[0]);
    played = recorder.Sounds();
  }
  // The fall and its coins, each asked for once.
  ASSERT_EQ(played.size(), 2u);
  // The order matters: the fall is heard before its coins.
  EXPECT_EQ(played[0].name, battle.deathSound->sound);
  EXPECT_EQ(played[1].name, battle.coinSound->sound);
  EXPECT_GE(played[1].pitch, 0.9f);
  EXPECT_LE(played[1].pitch, 1.1f);
  for (const auto& request : played)
    EXPECT_DOUBLE_EQ(request.at, world.GetEngine().GetTime().time) << request.name << ": stamped with the frame's game time";

  // The burst begins to play in its own first frame, not at the moment of the kill.
  world.Advance(1.0 / 60.0);
  auto* burst = world.GetScene().FindObjectByName("CoinBurst")->GetComponent<qor::engine::ParticleEffect>();
  ASSERT_NE(burst, nullptr);
  EXPECT_EQ(burst->playCount, 1) << "the burst plays as it starts";
  EXPECT_TRUE(burst->Playing());
  world.Advance(1.3);
  EXPECT_FALSE(burst->Playing());
  EXPECT_FLOAT_EQ(burst->Progress(), 1.0f);
}

TEST_F(UnitHealthTest, HitsOnTheDeadOnlyLowerHealthAndFlash) {
  Fighter& enemy = *Enemies()[0];
  test::Kill(enemy);
  // Lets the flash of the killing hit run out, so the texture seen below comes from the new hit.
  world.Advance(0.2);
  const int balance = Balance();
  enemy.TakeDamage(7);
  EXPECT_EQ(enemy.Health(), -7) << "no lower bound";
  // The bar's value follows health below zero and is not clamped, which goes unseen because the
  // bar stays hidden.
  EXPECT_FLOAT_EQ(enemy.healthBar->value, -7.0f / static_cast<float>(enemy.MaxHealth()));
  EXPECT_FALSE(enemy.healthBar->Object().ActiveSelf()) << "a dead unit's bar stays hidden";
  EXPECT_EQ(MainTexture(enemy), Texture(1));
  world.Advance(0.2);
  EXPECT_EQ(MainTexture(enemy), nullptr);
  // Neither a second payment nor a second sound: the rewards belong to the step from alive to
  // dead.
  EXPECT_EQ(Balance(), balance);
  EXPECT_EQ(CoinSounds(), 1);
}

TEST_F(UnitHealthTest, StrikeLandsAfterPointTwoSecondsWithTheDamageOfThatMoment) {
  Fighter& attacker = *Players()[0];
  Fighter& target = *Enemies()[0];
  const int health = target.Health();
  attacker.StrikeAfterDelay(&target);
  attacker.SetDamage(9);  // raised while the strike is in flight
  // 0.1833 s and 0.0167 s make 0.2 s, so the first look is one frame before the strike lands.
  world.Advance(0.1833);
  EXPECT_EQ(target.Health(), health);
  world.Advance(0.0167);
  EXPECT_EQ(target.Health(), health - 9);

  // Not cancelled by the attacker's death...
  attacker.StrikeAfterDelay(&target);
  test::Kill(attacker);
  world.Advance(0.2);
  // Two strikes of 9 each, the second from an attacker that was dead when it landed.
  EXPECT_EQ(target.Health(), health - 18);
  // ...only by its object's destruction.
  Fighter& other = *Players()[0];
  other.StrikeAfterDelay(&target);
  // The strike in flight belongs to the attacker's object and ends with it, so health stays where
  // the second strike left it.
  world.GetScene().DestroyNow(other.Object());
  world.Advance(0.3);
  EXPECT_EQ(target.Health(), health - 18);
}

TEST_F(UnitHealthTest, StrikeOnATargetWhoseObjectIsGoneDoesNothing) {
  Fighter& attacker = *Players()[0];
  Fighter& target = *Enemies()[0];
  attacker.StrikeAfterDelay(&target);
  // The strike is still waiting when its target goes, so it has to find out on landing that there
  // is nothing left to hit.
  world.GetScene().DestroyNow(target.Object());
  world.Advance(0.3);
  EXPECT_FALSE(attacker.IsDead());
}

TEST_F(UnitHealthTest, LastEnemyOfTheStageFindsItsListEmptyAtOnce) {
  // Taken before the kills, because afterwards the current stage is already the next one.
  Qor::Stage& first = test::CurrentStage();
  test::KillAll(Enemies());
  EXPECT_TRUE(first.Enemies().Empty());
  // No frame has run, so clearing the stage and moving from index 0 to 1 both happen inside the
  // last kill.
  EXPECT_EQ(test::Stages().CurrentStageIndex(), 1) << "the stage was cleared during the last death";
  EXPECT_TRUE(battle.OutcomeDecided());
}

}  // namespace
