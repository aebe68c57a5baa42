#include "level/battle_controller.h"

#include "core/scene_services.h"
#include "economy/wallet.h"
#include "level/level_counter.h"
#include "level/player_army.h"
#include "level/stage.h"
#include "level/stage_manager.h"
#include "platform/random.h"
#include "units/follow_camera.h"
#include "units/unit.h"
#include "units/fighter.h"

namespace Qor {

namespace engine = qor::engine;

namespace {
constexpr double kCameraMoveDelay = 1.5;
constexpr double kRespawnDelay = 4.5;
constexpr double kDefeatPanelDelay = 0.8;
constexpr double kCoinBurstSeconds = 2.0;

// A copy of the list's units, so that calls on them may change the list meanwhile.
std::vector<Fighter*> Snapshot(const RefList<Fighter>* list) {
  std::vector<Fighter*> units;
  if (!list) return units;
  for (const auto& ref : *list)
    if (Fighter* u = ref.Get()) units.push_back(u);
  return units;
}
}  // namespace

void BattleController::PlayClick() {
  if (engine::SoundSource* click = ClickAudioSource.Get()) click->Play();
}

void BattleController::RefreshLists() {
  StageManager* stages = SceneServices::Find<StageManager>();
  Stage* stage = stages ? stages->CurrentStageItem() : nullptr;
  PlayerArmy* army = SceneServices::Find<PlayerArmy>();
  EnemyStageWarriors = stage ? &stage->Enemys : nullptr;
  PlayerStageWarriors = army ? &army->PlayerWarriors : nullptr;
}

void BattleController::StartBattle() {
  PlayClick();
  _outcomeDecided = false;
  _armyLost = false;
  RefreshLists();
  for (Fighter* enemy : Snapshot(EnemyStageWarriors)) {
    enemy->IsStop = false;
    enemy->AcquireTarget();
  }
  for (Fighter* unit : Snapshot(PlayerStageWarriors)) {
    unit->IsStop = false;
    unit->AcquireTarget();
  }
  // Outcomes are otherwise checked only at a death: a side that starts empty would never end.
  if ((EnemyStageWarriors && EnemyStageWarriors->Empty()) || (PlayerStageWarriors && PlayerStageWarriors->Empty()))
    CheckStageOutcome();
}

void BattleController::CheckStageOutcome() {
  RefreshLists();
  const bool enemiesGone = !EnemyStageWarriors || EnemyStageWarriors->Empty();
  const bool armyGone = !PlayerStageWarriors || PlayerStageWarriors->Empty();
  if (enemiesGone && !_outcomeDecided) {
    _outcomeDecided = true;
    StageManager* stages = SceneServices::Find<StageManager>();
    if (stages && stages->AdvanceStage()) {
      _moveIndex = 0;
      Stage* next = stages->CurrentStageItem();
      for (Fighter* unit : Snapshot(PlayerStageWarriors)) {
        unit->IsStop = true;
        if (const engine::Transform* place = next ? next->PlayerPoint(_moveIndex) : nullptr) unit->MoveTo(place->Position());
        ++_moveIndex;
      }
      StartRoutine(StageClearedSequence());
    } else {
      for (Fighter* unit : Snapshot(PlayerStageWarriors)) unit->Celebrate();
      Won.Raise();
    }
  }
  if (armyGone && !_outcomeDecided) {
    _outcomeDecided = true;
    _armyLost = true;
    for (Fighter* enemy : Snapshot(EnemyStageWarriors)) {
      enemy->IsStop = true;
      enemy->Celebrate();
    }
    StartRoutine(DefeatSequence());
  }
}

engine::Routine BattleController::StageClearedSequence() {
  co_await engine::Wait(kCameraMoveDelay);
  const StageManager* stages = SceneServices::Find<StageManager>();
  if (FollowCamera* camera = SceneServices::Find<FollowCamera>(); camera && stages)
    camera->offset = FollowCamera::StageOffset(stages->CurrentStage, FollowCamera::kMarchView);
  co_await engine::Wait(kRespawnDelay);
  if (PlayerArmy* army = SceneServices::Find<PlayerArmy>()) army->Respawn();
  ReadyForNextStage.Raise();
}

engine::Routine BattleController::DefeatSequence() {
  co_await engine::Wait(kDefeatPanelDelay);
  Lost.Raise();
}

void BattleController::RunAfter(float seconds, std::function<void()> action) { RunAfterSeconds(seconds, std::move(action)); }

Fighter* BattleController::PickOpponent(bool pickerIsEnemy) {
  if (pickerIsEnemy) {
    const PlayerArmy* army = SceneServices::Find<PlayerArmy>();
    return army ? army->RandomUnit() : nullptr;
  }
  const StageManager* stages = SceneServices::Find<StageManager>();
  const Stage* stage = stages ? stages->CurrentStageItem() : nullptr;
  return stage ? stage->RandomUnit() : nullptr;
}

int32_t BattleController::EnemyLevel() const {
  const StageManager* stages = SceneServices::Find<StageManager>();
  return stages ? stages->EnemyLevel() : 0;
}

int32_t BattleController::LevelsWon() const {
  const LevelCounter* counter = SceneServices::Find<LevelCounter>();
  return counter ? counter->CompletedLevels : 0;
}

void BattleController::UnitFell(Fighter& unit) {
  if (StageManager* stages = SceneServices::Find<StageManager>())
    if (Stage* stage = stages->CurrentStageItem()) stage->RemoveUnit(&unit);
  if (PlayerArmy* army = SceneServices::Find<PlayerArmy>()) army->RemoveUnit(&unit);
  CheckStageOutcome();
}

void BattleController::PayForKill(engine::Vec3 at) {
  if (GoldForDeadPrefab) {
    engine::Scene& scene = GetScene();
    engine::GameObject& burst = scene.Instantiate(*GoldForDeadPrefab, at, engine::Quat{});
    scene.Destroy(burst, kCoinBurstSeconds);
  }
  if (Wallet* wallet = SceneServices::Find<Wallet>()) wallet->AddCoins(Unit::kCoinsPerKill);
  PlayCoinSound();
}

void BattleController::PlayCoinSound() {
  if (engine::SoundSource* sound = coinSound.Get()) {
    sound->pitch = engine::Random::Range(0.9f, 1.1f);
    sound->Play();
  }
}

}  // namespace Qor
