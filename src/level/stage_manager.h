#pragma once
// Builds the level when the game scene loads (chooses it by the levels won, lays its stages out
// in a row, fills them with enemies, bakes the navigation mesh) and tracks the stage the army
// stands on.

#include <cstdint>
#include <vector>

#include "level/level_plan.h"
#include "platform/component.h"
#include "platform/event.h"
#include "platform/nav_agent.h"
#include "platform/ref.h"

namespace Qor {

class Stage;

class StageManager : public qor::engine::Component {
 public:
  static constexpr float StageSpacing = 22.6f;  // metres between stages along local Z
  static constexpr int32_t kFirstRedrawnLevel = 17;  // once all are won, levels come from here on

  int32_t CurrentStage = 0;
  std::vector<LookTemplates> _stageSetting;
  std::vector<LevelPlan> levels;
  std::vector<qor::engine::Ref<Stage>> stageItems;
  qor::engine::Ref<qor::engine::NavSurface> _navSurface;
  int32_t StageSetIndex = 0;
  int32_t _levelIndex = 0;

  // Told as the level is laid out, during the scene load: its rewards (won, lost) and its
  // number of stages; and whenever the army moves on to another stage, the stage it stands on.
  qor::engine::Event<int32_t, int32_t> RewardsSet;
  qor::engine::Event<int32_t> LaidOut;
  qor::engine::Event<int32_t> StageChanged;

  Stage* CurrentStageItem() const;
  bool AdvanceStage();
  int32_t EnemyLevel() const;
  const LevelPlan& Level() const { return levels[_levelIndex]; }
  int32_t OrdinaryStageCount() const { return static_cast<int32_t>(Level()._stageBuildItems.size()); }

 protected:
  void OnWake() override;
  void OnEnable() override;

 private:
  void ChooseLevel();
  void BuildLevel();
  Stage* PlaceStage(const qor::engine::Prefab& prefab, int32_t index);
  bool _built = false;
};

}  // namespace Qor
