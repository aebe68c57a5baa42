/*
 * Carries a battle from StartBattle, which releases both sides, to a single outcome. Each death
 * comes in through UnitFell, which takes the unit off the lists and has CheckStageOutcome look for
 * an empty side. A cleared stage sends the survivors on and starts a timed sequence, the last
 * stage raises won, and a lost army raises lost after a delay. The outcomeDecided_ flag keeps
 * later deaths from deciding again until the next StartBattle. Other parts are looked up when
 * needed and may be absent.
 */
#include "level/battle_controller.h"

#include "core/scene_services.h"
#include "economy/wallet.h"
#include "level/level_counter.h"
#include "level/player_army.h"
#include "level/stage.h"
#include "level/stage_manager.h"
#include "platform/particle_effect.h"
#include "platform/random.h"
#include "units/fighter.h"
#include "units/follow_camera.h"

namespace Qor {

namespace engine = qor::engine;

namespace {
constexpr double kCameraMoveDelay = 1.5;
constexpr double kRespawnDelay = 4.5;
constexpr double kDefeatPanelDelay = 0.8;
constexpr double kCoinBurstSeconds = 2.0;

// A copy of the list's units, so that calls on them may change the list meanwhile.
std::vector<Fighter*> Snapshot(const RefList<Fighter>* list) {
  // An absent list gives no units, and references whose unit is gone are skipped.
  std::vector<Fighter*> units;
  if (!list) return units;
  for (const auto& ref : *list)
    if (Fighter* u = ref.Get()) units.push_back(u);
  return units;
}
}  // namespace

void BattleController::PlayClick() {
  if (engine::SoundSource* click = clickSound.Get()) click->Play();
}

// The pointers are borrowed from the current stage and the army, so they are fetched again before
// use: after a stage change the old one would still name the previous stage's enemies.
void BattleController::RefreshLists() {
  StageManager* stages = SceneServices::Find<StageManager>();
  Stage* stage = stages ? stages->CurrentStage() : nullptr;
  PlayerArmy* army = SceneServices::Find<PlayerArmy>();
  enemies_ = stage ? &stage->Enemies() : nullptr;
  army_ = army ? &army->Units() : nullptr;
}

void BattleController::StartBattle() {
  PlayClick();
  // Both flags are cleared before the emptiness check at the end, which would otherwise be ignored
  // on every stage after the first.
  outcomeDecided_ = false;
  armyLost_ = false;
  RefreshLists();
  armyAtStageStart_ = army_ ? army_->Count() : 0;
  for (Fighter* enemy : Snapshot(enemies_)) {
    enemy->SetHolding(false);
    enemy->AcquireTarget();
  }
  for (Fighter* unit : Snapshot(army_)) {
    unit->SetHolding(false);
    unit->AcquireTarget();
  }
  // Outcomes are otherwise checked only at a death: a side that starts empty would never end.
  if ((enemies_ && enemies_->Empty()) || (army_ && army_->Empty()))
    CheckStageOutcome();
}

void BattleController::CheckStageOutcome() {
  RefreshLists();
  const bool enemiesGone = !enemies_ || enemies_->Empty();
  const bool armyGone = !army_ || army_->Empty();
  // Enemies are tested first, so if both sides are empty the stage counts as won and the defeat
  // branch below is skipped.
  if (enemiesGone && !outcomeDecided_) {
    outcomeDecided_ = true;
    StageManager* stages = SceneServices::Find<StageManager>();
    if (stages && stages->AdvanceStage()) {
      // Survivors take the next stage's places in list order: three of them go to points 0, 1 and
      // 2 and leave moveIndex_ at 3. A unit without a place stays put but is still counted.
      moveIndex_ = 0;
      Stage* next = stages->CurrentStage();
      for (Fighter* unit : Snapshot(army_)) {
        unit->SetHolding(true);
        if (const engine::Transform* place = next ? next->PlayerPoint(moveIndex_) : nullptr) unit->MoveTo(place->Position());
        ++moveIndex_;
      }
      StartRoutine(StageClearedSequence());
    } else {
      for (Fighter* unit : Snapshot(army_)) unit->Celebrate();
      won.Raise();
    }
  }
  if (armyGone && !outcomeDecided_) {
    outcomeDecided_ = true;
    armyLost_ = true;
    for (Fighter* enemy : Snapshot(enemies_)) {
      enemy->SetHolding(true);
      enemy->Celebrate();
    }
    StartRoutine(DefeatSequence());
  }
}

// The camera moves 1.5 s after the stage is cleared and the army is made again 4.5 s later, at 6
// s, before listeners hear that the next stage is ready. Services are looked up after each wait,
// since they may have changed meanwhile.
engine::Routine BattleController::StageClearedSequence() {
  co_await engine::Wait(kCameraMoveDelay);
  const StageManager* stages = SceneServices::Find<StageManager>();
  if (FollowCamera* camera = SceneServices::Find<FollowCamera>(); camera && stages)
    camera->SetOffset(FollowCamera::StageOffset(stages->CurrentStageIndex(), FollowCamera::kMarchView));
  co_await engine::Wait(kRespawnDelay);
  if (PlayerArmy* army = SceneServices::Find<PlayerArmy>()) army->Respawn();
  readyForNextStage.Raise();
}

engine::Routine BattleController::DefeatSequence() {
  co_await engine::Wait(kDefeatPanelDelay);
  lost.Raise();
}

void BattleController::RunAfter(float seconds, std::function<void()> action) { RunAfterSeconds(seconds, std::move(action)); }

// Gives a random unit of the side opposite the picker, or null when that side's army or stage is
// absent.
Fighter* BattleController::PickOpponent(bool pickerIsEnemy) {
  if (pickerIsEnemy) {
    const PlayerArmy* army = SceneServices::Find<PlayerArmy>();
    return army ? army->RandomUnit() : nullptr;
  }
  const StageManager* stages = SceneServices::Find<StageManager>();
  const Stage* stage = stages ? stages->CurrentStage() : nullptr;
  return stage ? stage->RandomUnit() : nullptr;
}

int32_t BattleController::EnemyLevel() const {
  const StageManager* stages = SceneServices::Find<StageManager>();
  return stages ? stages->EnemyLevel() : 0;
}

int32_t BattleController::LevelsWon() const {
  const LevelCounter* counter = SceneServices::Find<LevelCounter>();
  return counter ? counter->CompletedLevels() : 0;
}

void BattleController::UnitFell(Fighter& unit) {
  PlayDeathSound(unit.IsEnemy());
  // The unit's side is not tested; both lists are asked to drop it. This must come before the
  // outcome check, which goes by which list is empty.
  if (StageManager* stages = SceneServices::Find<StageManager>())
    if (Stage* stage = stages->CurrentStage()) stage->RemoveUnit(&unit);
  if (PlayerArmy* army = SceneServices::Find<PlayerArmy>()) army->RemoveUnit(&unit);
  CheckStageOutcome();
}

void BattleController::PayForKill(engine::Vec3 at) {
  if (coinBurst) {
    engine::Scene& scene = GetScene();
    engine::GameObject& burst = scene.Instantiate(*coinBurst, at, engine::Quat{});
    if (auto* effect = burst.GetComponent<engine::ParticleEffect>()) effect->worth = kCoinsPerKill;
    scene.Destroy(burst, kCoinBurstSeconds);
  }
  // The coins are paid even when no burst template is set.
  if (Wallet* wallet = SceneServices::Find<Wallet>()) wallet->AddCoins(kCoinsPerKill);
  PlayCoinSound();
}

void BattleController::PlayCoinSound() {
  if (engine::SoundSource* sound = coinSound.Get()) {
    sound->pitch = engine::Random::Range(0.9f, 1.1f);
    sound->Play();
  }
}

void BattleController::PlayDeathSound(bool enemy) {
  if (engine::SoundSource* sound = deathSound.Get()) {
    // A fixed pitch: a random one would draw from the battle's random stream and change its course.
    sound->pitch = enemy ? 0.8f : 1.15f;
    sound->Play();
  }
}

}  // namespace Qor
