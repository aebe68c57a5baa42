#pragma once
// Unit templates: a player and an enemy template for every kind of the kind table, and the
// boss, each a factory that builds the unit's object tree with its components and fields.

#include <cstdint>
#include <memory>

#include "platform/animator.h"
#include "platform/scene.h"
#include "units/unit_kind.h"

namespace Qor::Content {

// What one template builds: a unit of a kind on one side with its stats, or the boss.
struct UnitTemplate {
  const char* name;
  int kind;  // index into the kind table
  bool enemy;
  bool boss;
  UnitStats stats;
};

UnitTemplate PlayerTemplate(int kind);
UnitTemplate EnemyTemplate(int kind);
UnitTemplate BossUnitTemplate();

// The animation states and transitions every unit shares.
std::shared_ptr<const qor::engine::AnimatorController> UnitAnimatorController();

qor::engine::PrefabRef MakeUnitPrefab(const UnitTemplate& unit);
qor::engine::PrefabRef MakeCoinBurstPrefab();

}  // namespace Qor::Content
