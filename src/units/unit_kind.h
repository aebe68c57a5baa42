#pragma once
// A kind of unit the player fields (a row of the content's kind table): every difference the
// game makes between warriors, archers and any kind added later. Units, the army and the unit
// templates read a kind's row; none of them names a kind.

#include <cstdint>

namespace Qor {

// Melee units chase their target and strike it; ranged units shoot from where they stand.
enum class AttackStyle { Melee, Ranged };
// What the equipment display shows by level: the weapon of the level with shield and helm, or
// a helm alone from level 1 (the kind's own weapon never changes).
enum class EquipmentSet { WeaponShieldHelm, HelmOnly };
enum class Hand { Left, Right };

struct UnitStats {
  int32_t health;
  int32_t damage;
  float attackTimer;  // seconds between two strikes
  float speed;        // metres per second
  float scale;        // 1 = an ordinary unit
};

struct UnitKind {
  const char* name;          // "warrior": the summary's upgrade level
  const char* plural;        // "warriors": the summary's army and the drive state's army member
  const char* countKey;      // the stored number of them the player owns
  int32_t countWhenAbsent;   // what a player owns before the count was ever stored
  AttackStyle attack;
  EquipmentSet equipment;
  const char* weaponMesh;    // the weapon it always carries; null: the weapon of its level
  Hand weaponHand;
  const char* attackSound;
  const char* shotParticle;  // ranged kinds: what a shot shows; null for melee
  bool bossGainsPerLevelWon; // a boss of this kind gains 3 health and damage per level won
  const char* playerTemplate;
  const char* enemyTemplate;
  UnitStats player;
  UnitStats enemy;
};

}  // namespace Qor
