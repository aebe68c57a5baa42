#pragma once
// Stage templates of one look: an ordinary and a final stage, each with ground, obstacles,
// props, enemy spawn points, player places in formation and (on the final stage) a boss point.

#include "content/catalogue.h"
#include "level/level_plan.h"
#include "level/stage_manager.h"
#include "platform/scene.h"

namespace Qor::Content {

inline constexpr float kStageWidth = 40.0f;    // metres along X
// The walkable strip down the middle of the ground: the formations span 13 m and the obstacles
// stand within 13 m of the middle, and the navigation bake's cost grows with the area baked, so
// the outer metres that nobody walks on are left out.
inline constexpr float kWalkableWidth = 32.0f;  // metres along X
inline constexpr float kStageLength = StageManager::kStageSpacing;  // metres along Z: stages join

LookTemplates MakeLookTemplates(const StageLook& look);

// Formation places in stage space.
qor::engine::Vec3 PlayerPlace(int index);
qor::engine::Vec3 EnemyPoint(int index);
inline constexpr qor::engine::Vec3 kBossPoint{0, 0, 3.2f};

}  // namespace Qor::Content
