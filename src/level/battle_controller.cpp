#include "level/battle_controller.h"

#include "core/scene_services.h"
#include "economy/wallet.h"
#include "level/level_counter.h"
#include "level/player_army.h"
#include "level/stage_item.h"
#include "level/stages_manager.h"
#include "platform/random.h"
#include "units/camera_script.h"
#include "units/unit.h"
#include "units/warrior.h"

namespace Qor {

namespace engine = qor::engine;

namespace {
constexpr double kCameraMoveDelay = 1.5;
constexpr double kRespawnDelay = 4.5;
constexpr double kDefeatPanelDelay = 0.8;
constexpr double kCoinBurstSeconds = 2.0;

// A copy of the list's units, so that calls on them may change the list meanwhile.
std::vector<QorWarrior*> Snapshot(const RefList<QorWarrior>* list) {
  std::vector<QorWarrior*> units;
  if (!list) return units;
  for (const auto& ref : *list)
    if (QorWarrior* u = ref.Get()) units.push_back(u);
  return units;
}
}  // namespace

void BattleController::PlayClick() {
  if (engine::SoundSource* click = ClickAudioSource.Get()) click->Play();
}

void BattleController::RefreshLists() {
  QorStagesManager* stages = SceneServices::Find<QorStagesManager>();
  QorStageItem* stage = stages ? stages->CurrentStageItem() : nullptr;
  PlayerArmy* army = SceneServices::Find<PlayerArmy>();
  EnemyStageWarriors = stage ? &stage->Enemys : nullptr;
  PlayerStageWarriors = army ? &army->PlayerWarriors : nullptr;
}

void BattleController::StartBattle() {
  PlayClick();
  _outcomeDecided = false;
  _armyLost = false;
  RefreshLists();
  for (QorWarrior* enemy : Snapshot(EnemyStageWarriors)) {
    enemy->IsStop = false;
    enemy->AcquireTarget();
  }
  for (QorWarrior* unit : Snapshot(PlayerStageWarriors)) {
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
    QorStagesManager* stages = SceneServices::Find<QorStagesManager>();
    if (stages && stages->AdvanceStage()) {
      _moveIndex = 0;
      QorStageItem* next = stages->CurrentStageItem();
      for (QorWarrior* unit : Snapshot(PlayerStageWarriors)) {
        unit->IsStop = true;
        if (const engine::Transform* place = next ? next->PlayerPoint(_moveIndex) : nullptr) unit->MoveTo(place->Position());
        ++_moveIndex;
      }
      StartRoutine(StageClearedSequence());
    } else {
      for (QorWarrior* unit : Snapshot(PlayerStageWarriors)) unit->Celebrate();
      Won.Raise();
    }
  }
  if (armyGone && !_outcomeDecided) {
    _outcomeDecided = true;
    _armyLost = true;
    for (QorWarrior* enemy : Snapshot(EnemyStageWarriors)) {
      enemy->IsStop = true;
      enemy->Celebrate();
    }
    StartRoutine(DefeatSequence());
  }
}

engine::Routine BattleController::StageClearedSequence() {
  co_await engine::Wait(kCameraMoveDelay);
  const QorStagesManager* stages = SceneServices::Find<QorStagesManager>();
  if (QorCameraScript* camera = SceneServices::Find<QorCameraScript>(); camera && stages)
    camera->offset = QorCameraScript::StageOffset(stages->CurrentStage, QorCameraScript::kMarchView);
  co_await engine::Wait(kRespawnDelay);
  if (PlayerArmy* army = SceneServices::Find<PlayerArmy>()) army->Respawn();
  ReadyForNextStage.Raise();
}

engine::Routine BattleController::DefeatSequence() {
  co_await engine::Wait(kDefeatPanelDelay);
  Lost.Raise();
}

void BattleController::RunAfter(float seconds, std::function<void()> action) { RunAfterSeconds(seconds, std::move(action)); }

QorWarrior* BattleController::PickOpponent(bool pickerIsEnemy) {
  if (pickerIsEnemy) {
    const PlayerArmy* army = SceneServices::Find<PlayerArmy>();
    return army ? army->RandomUnit() : nullptr;
  }
  const QorStagesManager* stages = SceneServices::Find<QorStagesManager>();
  const QorStageItem* stage = stages ? stages->CurrentStageItem() : nullptr;
  return stage ? stage->RandomUnit() : nullptr;
}

int32_t BattleController::EnemyLevel() const {
  const QorStagesManager* stages = SceneServices::Find<QorStagesManager>();
  return stages ? stages->EnemyLevel() : 0;
}

int32_t BattleController::LevelsWon() const {
  const LevelCounter* counter = SceneServices::Find<LevelCounter>();
  return counter ? counter->CompletedLevels : 0;
}

void BattleController::UnitFell(QorWarrior& unit) {
  if (QorStagesManager* stages = SceneServices::Find<QorStagesManager>())
    if (QorStageItem* stage = stages->CurrentStageItem()) stage->RemoveUnit(&unit);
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
