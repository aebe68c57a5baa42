#include "level/battle_controller.h"

#include "core/scene_services.h"
#include "level/player_army.h"
#include "level/stage_item.h"
#include "level/stages_manager.h"
#include "screens/game_ui.h"
#include "screens/menu_ui.h"
#include "units/camera_script.h"
#include "units/warrior.h"

namespace Qor {

namespace engine = qor::engine;

namespace {
constexpr double kCameraMoveDelay = 1.5;
constexpr double kRespawnDelay = 4.5;
constexpr double kDefeatPanelDelay = 0.8;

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
  QorStagesManager* stages = SceneServices::QorStagesManager();
  QorStageItem* stage = stages ? stages->CurrentStageItem() : nullptr;
  PlayerArmy* army = SceneServices::PlayerArmy();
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
    QorStagesManager* stages = SceneServices::QorStagesManager();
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
      if (QorGameUI* ui = SceneServices::QorGameUI()) ui->ShowVictory();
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
  const QorStagesManager* stages = SceneServices::QorStagesManager();
  if (QorCameraScript* camera = SceneServices::QorCameraScript(); camera && stages)
    camera->offset = QorCameraScript::StageOffset(stages->CurrentStage, QorCameraScript::kMarchView);
  co_await engine::Wait(kRespawnDelay);
  if (PlayerArmy* army = SceneServices::PlayerArmy()) army->Respawn();
  if (QorMenuUI* menu = SceneServices::QorMenuUI()) menu->ShowMenu(true);
}

engine::Routine BattleController::DefeatSequence() {
  co_await engine::Wait(kDefeatPanelDelay);
  if (QorGameUI* ui = SceneServices::QorGameUI()) ui->ShowDefeat();
}

void BattleController::RunAfter(float seconds, std::function<void()> action) { RunAfterSeconds(seconds, std::move(action)); }

}  // namespace Qor
