#pragma once
// A level as it is played: its ordinary stages' enemies, the final stage's group and boss, the
// level enemies are made stronger by, and the rewards; and the stage templates of one look.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene.h"

namespace Qor {

// The enemies of an ordinary stage, by kind.
struct StagePlan {
  int32_t warriors = 0;
  int32_t archers = 0;
};

struct LevelPlan {
  std::vector<StagePlan> stages;  // the ordinary stages in play order
  qor::engine::PrefabRef boss;    // null: no boss
  int32_t enemyLevel = 0;
  int32_t finalWarriors = 0;
  int32_t finalArchers = 0;
  int32_t rewardLose = 0;
  int32_t rewardWin = 0;
};

struct LookTemplates {
  qor::engine::PrefabRef stage;       // carries a Stage
  qor::engine::PrefabRef finalStage;  // carries a Stage
  std::string lookName;               // as the catalogue names the look
};

}  // namespace Qor
