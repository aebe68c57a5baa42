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
  static constexpr float kStageSpacing = 22.6f;       // metres between stages along local Z
  static constexpr int32_t kFirstRedrawnLevel = 17;  // once all are won, levels come from here on

  std::vector<LookTemplates> lookTemplates;  // by look
  std::vector<LevelPlan> levels;

  // Told as the level is laid out, during the scene load: its rewards (won, lost) and its
  // number of stages; and whenever the army moves on to another stage, the stage it stands on.
  qor::engine::Event<int32_t, int32_t> rewardsSet;
  qor::engine::Event<int32_t> laidOut;
  qor::engine::Event<int32_t> stageChanged;

  // The stage the army stands on (past the last: the last), and its index, stored.
  Stage* CurrentStage() const;
  int32_t CurrentStageIndex() const { return currentStage_; }
  // The army moves on; whether an ordinary stage or the final one lies ahead.
  bool AdvanceStage();
  int32_t EnemyLevel() const;
  // The level being played, its index in the catalogue, and the look it is laid out in.
  const LevelPlan& Plan() const { return levels[levelIndex_]; }
  int32_t LevelIndex() const { return levelIndex_; }
  int32_t Look() const { return look_; }
  int32_t OrdinaryStageCount() const { return static_cast<int32_t>(Plan().stages.size()); }
  const std::vector<qor::engine::Ref<Stage>>& Stages() const { return stages_; }
  qor::engine::NavSurface* Surface() const { return navSurface_.Get(); }

 protected:
  void OnWake() override;
  void OnEnable() override;

 private:
  void ChooseLevel();
  void BuildLevel();
  Stage* PlaceStage(const qor::engine::Prefab& prefab, int32_t index);
  int32_t currentStage_ = 0;
  int32_t look_ = 0;
  int32_t levelIndex_ = 0;
  std::vector<qor::engine::Ref<Stage>> stages_;
  qor::engine::Ref<qor::engine::NavSurface> navSurface_;
  bool built_ = false;
};

}  // namespace Qor
