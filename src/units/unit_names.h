#pragma once
// Texts the units share with their templates: animation parameters and states, collider tags
// and log lines.

namespace Qor::UnitNames {

inline constexpr const char* kRunFlag = "Run";              // bool: the agent is moving
inline constexpr const char* kMeleeAttackTrigger = "Attack";
inline constexpr const char* kArcherShotTrigger = "Shoot";
inline constexpr const char* kCheerState = "Cheer";
inline constexpr const char* kCheerTrigger = "Cheer";
inline constexpr const char* kDeathTrigger = "Die";
inline constexpr const char* kShadowDeathTrigger = "Die";
inline constexpr const char* kCameraTrigger = "Shake";

inline constexpr const char* kPlayerUnitTag = "PlayerUnit";
inline constexpr const char* kEnemyUnitTag = "EnemyUnit";

inline constexpr const char* kBossContactLine = "boss engaged a player unit";

}  // namespace Qor::UnitNames
