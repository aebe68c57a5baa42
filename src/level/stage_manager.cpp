#include "level/stage_manager.h"

#include <algorithm>

#include "core/game_store.h"
#include "core/saturating.h"
#include "core/save_keys.h"
#include "economy/purchase.h"
#include "core/scene_services.h"
#include "level/level_counter.h"
#include "level/look_rotation.h"
#include "level/stage.h"
#include "platform/log.h"
#include "platform/random.h"
#include "units/follow_camera.h"

namespace Qor {

namespace engine = qor::engine;

void StageManager::OnWake() {
  _navSurface = Object().GetComponent<engine::NavSurface>();
  CurrentStage = Store().GetInt(SaveKeys::kCurrentStage, 0);
  if (CurrentStage < 0) {
    engine::Log::Info("stored CurrentStage {} is below 0; starting at the first stage", CurrentStage);
    CurrentStage = 0;
  }
  if (FollowCamera* camera = SceneServices::Find<FollowCamera>())
    camera->offset = FollowCamera::StageOffset(CurrentStage, FollowCamera::kMenuView);
  StageSetIndex = Store().GetInt(SaveKeys::kStageSetIndex, 0);
  // The rotation only ever writes its own looks (and reads them in the same range), and a look
  // must exist for it.
  const int32_t looks = std::min(static_cast<int32_t>(_stageSetting.size()), LookRotation::kLooks);
  if (StageSetIndex < 0 || StageSetIndex >= looks) {
    engine::Log::Info("stored StageSetIndex {} has no stage look; using look 0", StageSetIndex);
    StageSetIndex = 0;
  }
}

void StageManager::OnEnable() {
  // Built once, during the scene load; a later re-enable must not lay the level out again.
  if (_built) return;
  _built = true;
  ChooseLevel();
  BuildLevel();
  LaidOut.Raise(OrdinaryStageCount() + 1);
  StageChanged.Raise(CurrentStage);
}

void StageManager::ChooseLevel() {
  const LevelCounter* counter = SceneServices::Find<LevelCounter>();
  const int32_t completed = counter ? counter->CompletedLevels : 0;
  const int32_t count = static_cast<int32_t>(levels.size());
  if (completed < count) {
    _levelIndex = completed;
  } else {
    // Every level has been won: draw one of the later levels anew at every load.
    _levelIndex = engine::Random::Range(std::min(kFirstRedrawnLevel, count - 1), count);
  }
}

Stage* StageManager::PlaceStage(const engine::Prefab& prefab, int32_t index) {
  engine::GameObject& stage = GetScene().Instantiate(prefab, {0, 0, 0}, engine::Quat{});
  stage.GetTransform().SetParent(&GetTransform(), true);
  stage.GetTransform().SetLocalPosition({0, 0, static_cast<float>(index) * StageSpacing});
  auto* item = stage.GetComponent<Stage>();
  stageItems.emplace_back(item);
  return item;
}

void StageManager::BuildLevel() {
  const LevelPlan& level = Level();
  const LookTemplates& look = _stageSetting[StageSetIndex];
  const int32_t n = OrdinaryStageCount();
  int32_t enemies = 0;
  for (int32_t i = 0; i < n; ++i) {
    const StagePlan& stage = level._stageBuildItems[i];
    const int32_t perKind[] = {stage.EnemyWarriorQty, stage.EnemyArcherQty};
    PlaceStage(*look.StagePrefab, i)->SpawnEnemies(perKind, nullptr);
    enemies += stage.EnemyWarriorQty + stage.EnemyArcherQty;
  }
  const int32_t finalPerKind[] = {level.EnemyFinalWarriors, level.EnemyFinalArchers};
  PlaceStage(*look.StageBuildFinishPrefab, n)->SpawnEnemies(finalPerKind, level.BossPrefab);
  enemies += level.EnemyFinalWarriors + level.EnemyFinalArchers + (level.BossPrefab ? 1 : 0);
  if (engine::NavSurface* surface = _navSurface.Get()) {
    // Every enemy, plus twice the largest army: units being replaced linger to the frame's end.
    surface->crowdCapacity = enemies + 2 * kArmyCap;
    surface->BuildNavMesh();
  }
  RewardsSet.Raise(level.RewardWinMoney, level.RewardLoseMoney);
}

Stage* StageManager::CurrentStageItem() const {
  if (stageItems.empty()) return nullptr;
  const int32_t last = static_cast<int32_t>(stageItems.size()) - 1;
  return stageItems[std::clamp(CurrentStage, 0, last)].Get();
}

bool StageManager::AdvanceStage() {
  CurrentStage = SaturatingAdd(CurrentStage, 1);
  Store().SetInt(SaveKeys::kCurrentStage, CurrentStage);
  StageChanged.Raise(CurrentStage);
  return CurrentStage <= OrdinaryStageCount();
}

int32_t StageManager::EnemyLevel() const { return levels.empty() ? 0 : Level().EnemyLevel; }

}  // namespace Qor
