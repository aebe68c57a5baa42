#pragma once
// The kinds of unit the player fields, and the boss. A kind is one row: its stats on either
// side, how it attacks, what it carries and shows by level, its sounds and its templates. The
// army, the units, the templates, the tools and the tests all go through this table.

#include <array>
#include <string_view>

#include "core/save_keys.h"
#include "units/unit_kind.h"

namespace Qor::Content {

inline constexpr auto kUnitKinds = std::to_array<UnitKind>({
    {.name = "warrior",
     .plural = "warriors",
     .countKey = SaveKeys::kWarriorCount,
     .countWhenAbsent = 2,
     .attack = AttackStyle::Melee,
     .equipment = EquipmentSet::WeaponShieldHelm,
     .weaponMesh = nullptr,
     .weaponHand = Hand::Right,
     .attackSound = "hit",
     .shotParticle = nullptr,
     .bossGainsPerLevelWon = true,
     .playerTemplate = "PlayerWarrior",
     .enemyTemplate = "EnemyWarrior",
     .player = {.health = 160, .damage = 8, .attackTimer = 0.6f, .speed = 6.0f, .scale = 1.0f},
     .enemy = {.health = 60, .damage = 5, .attackTimer = 1.1f, .speed = 3.3f, .scale = 1.0f}},
    {.name = "archer",
     .plural = "archers",
     .countKey = SaveKeys::kArcherCount,
     .countWhenAbsent = 0,
     .attack = AttackStyle::Ranged,
     .equipment = EquipmentSet::HelmOnly,
     .weaponMesh = "bow",
     .weaponHand = Hand::Left,
     .attackSound = "bow",
     .shotParticle = "arrow",
     .bossGainsPerLevelWon = false,
     .playerTemplate = "PlayerArcher",
     .enemyTemplate = "EnemyArcher",
     .player = {.health = 150, .damage = 15, .attackTimer = 2.4f, .speed = 3.4f, .scale = 1.0f},
     .enemy = {.health = 40, .damage = 3, .attackTimer = 1.5f, .speed = 3.2f, .scale = 1.0f}},
});

// The index of the kind of that name, for rows and tests that refer to a kind; fails to compile
// (or gives -1 at run time) for a name no row has.
constexpr int KindIndex(std::string_view name) {
  for (size_t i = 0; i < kUnitKinds.size(); ++i)
    if (name == kUnitKinds[i].name) return static_cast<int>(i);
  return -1;
}

// The boss: an enemy of one of the kinds, bigger and stronger, with a crown.
struct BossTemplate {
  const char* name;
  int kind;
  UnitStats stats;
};
inline constexpr BossTemplate kBoss{"Warlord", KindIndex("warrior"),
                                    {.health = 450, .damage = 60, .attackTimer = 0.8f, .speed = 4.5f, .scale = 1.7f}};

}  // namespace Qor::Content
