#include "level/stages_manager.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/game_store.h"
#include "core/saturating.h"
#include "core/save_keys.h"
#include "core/scene_services.h"
#include "level/level_counter.h"
#include "level/stage_item.h"
#include "platform/log.h"
#include "platform/random.h"
#include "screens/game_ui.h"
#include "screens/stage_manager_ui.h"
#include "units/camera_script.h"

namespace Qor {

namespace engine = qor::engine;

namespace {
constexpr int32_t kMaxArmy = 55;

// CurrentStage x 23 as an integer, then to single precision: the camera steps 23 units a stage.
float StageCameraZ(int32_t stage, float minus) {
  return static_cast<float>(static_cast<int64_t>(stage) * 23) - minus;
}
}  // namespace

void QorStagesManager::OnWake() {
  _navSurface = Object().GetComponent<engine::NavSurface>();
  _stageStrip = GetScene().FindActive<QorStageManagerUI>();
  CurrentStage = Store().GetInt(SaveKeys::kCurrentStage, 0);
  if (CurrentStage < 0) {
    engine::Log::Info("stored CurrentStage {} is below 0; starting at the first stage", CurrentStage);
    CurrentStage = 0;
  }
  if (QorCameraScript* camera = SceneServices::QorCameraScript())
    camera->offset = {-3.75f, 12.0f, StageCameraZ(CurrentStage, 13.0f)};
  StageSetIndex = Store().GetInt(SaveKeys::kStageSetIndex, 0);
  // The rotation only ever writes 0 to 2 (the result screen reads it in the same range), and a
  // look must exist for it.
  const int32_t looks = std::min(static_cast<int32_t>(_stageSetting.size()), QorGameUI::kStageLooks);
  if (StageSetIndex < 0 || StageSetIndex >= looks) {
    engine::Log::Info("stored StageSetIndex {} has no stage look; using look 0", StageSetIndex);
    StageSetIndex = 0;
  }
}

void QorStagesManager::OnEnable() {
  // Built once, during the scene load; a later re-enable must not lay the level out again.
  if (_built) return;
  _built = true;
  ChooseLevel();
  BuildLevel();
  if (QorStageManagerUI* strip = _stageStrip.Get()) {
    strip->BuildIcons(OrdinaryStageCount() + 1);
    strip->ShowCurrent(CurrentStage);
  }
}

void QorStagesManager::ChooseLevel() {
  const LevelCounter* counter = SceneServices::LevelCounter();
  const int32_t completed = counter ? counter->CompletedLevels : 0;
  const int32_t count = static_cast<int32_t>(levels.size());
  if (completed < count) {
    _levelIndex = completed;
  } else {
    // Every level has been won: draw one of the later levels anew at every load.
    _levelIndex = engine::Random::Range(std::min(kFirstRedrawnLevel, count - 1), count);
  }
}

QorStageItem* QorStagesManager::PlaceStage(const engine::Prefab& prefab, int32_t index) {
  engine::GameObject& stage = GetScene().Instantiate(prefab, {0, 0, 0}, engine::Quat{});
  stage.GetTransform().SetParent(&GetTransform(), true);
  stage.GetTransform().SetLocalPosition({0, 0, static_cast<float>(index) * StageSpacing});
  auto* item = stage.GetComponent<QorStageItem>();
  stageItems.emplace_back(item);
  return item;
}

void QorStagesManager::BuildLevel() {
  const QorStageBuild& level = Level();
  const QorStageSetting& look = _stageSetting[StageSetIndex];
  const int32_t n = OrdinaryStageCount();
  int32_t enemies = 0;
  for (int32_t i = 0; i < n; ++i) {
    const QorStageBuildItem& stage = level._stageBuildItems[i];
    PlaceStage(*look.StagePrefab, i)->SpawnEnemies(stage.EnemyWarriorQty, stage.EnemyArcherQty, nullptr);
    enemies += stage.EnemyWarriorQty + stage.EnemyArcherQty;
  }
  PlaceStage(*look.StageBuildFinishPrefab, n)->SpawnEnemies(level.EnemyFinalWarriors, level.EnemyFinalArchers, level.BossPrefab);
  enemies += level.EnemyFinalWarriors + level.EnemyFinalArchers + (level.BossPrefab ? 1 : 0);
  if (engine::NavSurface* surface = _navSurface.Get()) {
    // Every enemy, plus twice the largest army: units being replaced linger to the frame's end.
    surface->crowdCapacity = enemies + 2 * kMaxArmy;
    // The catalogue's check bakes every look before the first level; should a level still fail,
    // nobody could walk on it and its battle would never end.
    if (!surface->BuildNavMesh())
      GetEngine().Halt(fmt::format("level {} on stage look '{}' cannot be laid out: its navigation bake failed: {}", _levelIndex + 1,
                                   look.LookName, surface->LastBakeError()));
  }
  if (QorGameUI* ui = SceneServices::QorGameUI()) ui->SetRewards(level.RewardWinMoney, level.RewardLoseMoney);
}

QorStageItem* QorStagesManager::CurrentStageItem() const {
  if (stageItems.empty()) return nullptr;
  const int32_t last = static_cast<int32_t>(stageItems.size()) - 1;
  return stageItems[std::clamp(CurrentStage, 0, last)].Get();
}

bool QorStagesManager::AdvanceStage() {
  CurrentStage = SaturatingAdd(CurrentStage, 1);
  Store().SetInt(SaveKeys::kCurrentStage, CurrentStage);
  if (QorStageManagerUI* strip = _stageStrip.Get()) strip->ShowCurrent(CurrentStage);
  return CurrentStage <= OrdinaryStageCount();
}

int32_t QorStagesManager::EnemyLevel() const { return levels.empty() ? 0 : Level().EnemyLevel; }

}  // namespace Qor
