#pragma once
// The authored level catalogue: levels, their ordinary stages, and the stage looks.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene.h"

namespace Qor {

struct QorStageBuildItem {
  int32_t EnemyWarriorQty = 0;
  int32_t EnemyArcherQty = 0;
};

struct QorStageBuild {
  std::vector<QorStageBuildItem> _stageBuildItems;  // the ordinary stages in play order
  qor::engine::PrefabRef BossPrefab;                 // null: no boss
  int32_t EnemyLevel = 0;
  int32_t EnemyFinalWarriors = 0;
  int32_t EnemyFinalArchers = 0;
  int32_t RewardLoseMoney = 0;
  int32_t RewardWinMoney = 0;
};

struct QorStageSetting {
  qor::engine::PrefabRef StagePrefab;             // carries a QorStageItem
  qor::engine::PrefabRef StageBuildFinishPrefab;  // carries a QorStageItem
  std::string LookName;                           // as the catalogue names the look
};

}  // namespace Qor
