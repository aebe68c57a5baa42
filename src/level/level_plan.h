#pragma once
// The authored level catalogue: levels, their ordinary stages, and the stage looks.

#include <cstdint>
#include <vector>

#include "platform/scene.h"

namespace Qor {

struct StagePlan {
  int32_t EnemyWarriorQty = 0;
  int32_t EnemyArcherQty = 0;
};

struct LevelPlan {
  std::vector<StagePlan> _stageBuildItems;  // the ordinary stages in play order
  qor::engine::PrefabRef BossPrefab;                 // null: no boss
  int32_t EnemyLevel = 0;
  int32_t EnemyFinalWarriors = 0;
  int32_t EnemyFinalArchers = 0;
  int32_t RewardLoseMoney = 0;
  int32_t RewardWinMoney = 0;
};

struct LookTemplates {
  qor::engine::PrefabRef StagePrefab;             // carries a Stage
  qor::engine::PrefabRef StageBuildFinishPrefab;  // carries a Stage
};

}  // namespace Qor
