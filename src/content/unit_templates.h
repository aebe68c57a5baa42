#pragma once
// Unit templates: player and enemy warriors and archers, and the boss, each a factory that
// builds the unit's object tree with its components and fields.

#include <cstdint>
#include <memory>

#include "platform/animator.h"
#include "platform/scene.h"

namespace Qor::Content {

struct UnitStats {
  const char* name;
  bool enemy;
  bool archer;
  bool boss;
  int32_t health;
  int32_t damage;
  float attackTimer;  // seconds
  float speed;        // metres per second
  float scale;        // 1 = an ordinary unit
};

inline constexpr UnitStats kPlayerWarrior{"PlayerWarrior", false, false, false, 40, 6, 1.0f, 3.6f, 1.0f};
inline constexpr UnitStats kPlayerArcher{"PlayerArcher", false, true, false, 26, 4, 1.4f, 3.4f, 1.0f};
inline constexpr UnitStats kEnemyWarrior{"EnemyWarrior", true, false, false, 30, 5, 1.1f, 3.3f, 1.0f};
inline constexpr UnitStats kEnemyArcher{"EnemyArcher", true, true, false, 20, 3, 1.5f, 3.2f, 1.0f};
inline constexpr UnitStats kWarlord{"Warlord", true, false, true, 260, 14, 1.6f, 2.8f, 1.7f};

// The animation states and transitions every unit shares.
std::shared_ptr<const qor::engine::AnimatorController> UnitAnimatorController();

qor::engine::PrefabRef MakeUnitPrefab(const UnitStats& stats);
qor::engine::PrefabRef MakeCoinBurstPrefab();

}  // namespace Qor::Content
