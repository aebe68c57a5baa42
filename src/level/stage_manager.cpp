#include "level/stage_manager.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/game_store.h"
#include "core/saturating.h"
#include "core/save_keys.h"
#include "core/scene_services.h"
#include "economy/purchase.h"
#include "level/level_counter.h"
#include "level/look_rotation.h"
#include "level/stage.h"
#include "platform/log.h"
#include "platform/random.h"
#include "units/follow_camera.h"

namespace Qor {

namespace engine = qor::engine;

void StageManager::OnWake() {
  navSurface_ = Object().GetComponent<engine::NavSurface>();
  currentStage_ = Store().GetInt(SaveKeys::kCurrentStage, 0);
  if (currentStage_ < 0) {
    engine::Log::Info("stored CurrentStage {} is below 0; starting at the first stage", currentStage_);
    currentStage_ = 0;
  }
  if (FollowCamera* camera = SceneServices::Find<FollowCamera>())
    camera->SetOffset(FollowCamera::StageOffset(currentStage_, FollowCamera::kMenuView));
  look_ = Store().GetInt(SaveKeys::kStageSetIndex, 0);
  // The rotation only ever writes its own looks (and reads them in the same range), and a look
  // must exist for it.
  const int32_t looks = std::min(static_cast<int32_t>(lookTemplates.size()), LookRotation::kLooks);
  if (look_ < 0 || look_ >= looks) {
    engine::Log::Info("stored StageSetIndex {} has no stage look; using look 0", look_);
    look_ = 0;
  }
}

void StageManager::OnEnable() {
  // Built once, during the scene load; a later re-enable must not lay the level out again.
  if (built_) return;
  built_ = true;
  ChooseLevel();
  BuildLevel();
  for (const engine::Ref<Stage>& stage : stages_)
    if (Stage* item = stage.Get(); item && item != CurrentStage()) item->SetEnemiesSleeping(true);
  laidOut.Raise(OrdinaryStageCount() + 1);
  stageChanged.Raise(currentStage_);
}

void StageManager::ChooseLevel() {
  const LevelCounter* counter = SceneServices::Find<LevelCounter>();
  const int32_t completed = counter ? counter->CompletedLevels() : 0;
  const int32_t count = static_cast<int32_t>(levels.size());
  if (completed < count) {
    levelIndex_ = completed;
  } else {
    // Every level has been won: draw one of the later levels anew at every load.
    levelIndex_ = engine::Random::Range(std::min(kFirstRedrawnLevel, count - 1), count);
  }
}

Stage* StageManager::PlaceStage(const engine::Prefab& prefab, int32_t index) {
  engine::GameObject& stage = GetScene().Instantiate(prefab, {0, 0, 0}, engine::Quat{});
  stage.GetTransform().SetParent(&GetTransform(), true);
  stage.GetTransform().SetLocalPosition({0, 0, static_cast<float>(index) * kStageSpacing});
  auto* item = stage.GetComponent<Stage>();
  stages_.emplace_back(item);
  return item;
}

void StageManager::BuildLevel() {
  const LevelPlan& level = Plan();
  const LookTemplates& look = lookTemplates[look_];
  const int32_t n = OrdinaryStageCount();
  int32_t enemies = 0;
  for (int32_t i = 0; i < n; ++i) {
    const StagePlan& stage = level.stages[i];
    const int32_t perKind[] = {stage.warriors, stage.archers};
    PlaceStage(*look.stage, i)->SpawnEnemies(perKind, nullptr);
    enemies += stage.warriors + stage.archers;
  }
  const int32_t finalPerKind[] = {level.finalWarriors, level.finalArchers};
  PlaceStage(*look.finalStage, n)->SpawnEnemies(finalPerKind, level.boss);
  enemies += level.finalWarriors + level.finalArchers + (level.boss ? 1 : 0);
  if (engine::NavSurface* surface = navSurface_.Get()) {
    // Every enemy, plus twice the largest army: units being replaced linger to the frame's end.
    surface->crowdCapacity = enemies + 2 * kArmyCap;
    // The catalogue's check bakes every look before the first level; should a level still fail,
    // nobody could walk on it and its battle would never end.
    if (!surface->BuildNavMesh())
      GetEngine().Halt(fmt::format("level {} on stage look '{}' cannot be laid out: its navigation bake failed: {}",
                                   levelIndex_ + 1, look.lookName, surface->LastBakeError()));
  }
  rewardsSet.Raise(level.rewardWin, level.rewardLose);
}

Stage* StageManager::CurrentStage() const {
  if (stages_.empty()) return nullptr;
  const int32_t last = static_cast<int32_t>(stages_.size()) - 1;
  return stages_[std::clamp(currentStage_, 0, last)].Get();
}

bool StageManager::AdvanceStage() {
  currentStage_ = SaturatingAdd(currentStage_, 1);
  Store().SetInt(SaveKeys::kCurrentStage, currentStage_);
  if (Stage* stage = CurrentStage()) stage->SetEnemiesSleeping(false);
  stageChanged.Raise(currentStage_);
  return currentStage_ <= OrdinaryStageCount();
}

int32_t StageManager::EnemyLevel() const { return levels.empty() ? 0 : Plan().enemyLevel; }

}  // namespace Qor
