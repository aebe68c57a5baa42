#pragma once
// Stage templates of one look: an ordinary and a final stage, each with ground, obstacles,
// props, enemy spawn points, player places in formation and (on the final stage) a boss point.

#include "content/catalogue.h"
#include "level/level_plan.h"
#include "level/stage_manager.h"
#include "platform/nav_geometry.h"
#include "platform/navigation.h"
#include "platform/scene.h"

namespace Qor::Content {

inline constexpr float kStageWidth = 40.0f;    // metres along X
// The walkable strip down the middle of the ground: the formations span 13 m and the obstacles
// stand within 13 m of the middle, and the navigation bake's cost grows with the area baked, so
// the outer metres that nobody walks on are left out.
inline constexpr float kWalkableWidth = 32.0f;  // metres along X
inline constexpr float kStageLength = StageManager::kStageSpacing;  // metres along Z: stages join

LookTemplates MakeLookTemplates(const StageLook& look);

// What one stage of the look gives the level's navigation bake, in stage space: the walkable
// strip and each obstacle's box, cut to the strip's width. Nobody walks beside the strip, and a
// box standing far out would stretch the bake over metres nobody uses. The ordinary and the final
// stage share it; they differ in their points and props only.
qor::engine::NavGeometry StageNavGeometry(const StageLook& look);
// How a level's navigation mesh is baked: flat ground with box obstacles, no drops but the
// ground's edge.
qor::engine::NavBakeSettings StageBakeSettings();

// Formation places in stage space.
qor::engine::Vec3 PlayerPlace(int index);
qor::engine::Vec3 EnemyPoint(int index);
inline constexpr qor::engine::Vec3 kBossPoint{0, 0, 3.2f};

}  // namespace Qor::Content
