/*
 * Picks a unit's level once at start, from the battle for an enemy and from the shop for a player
 * unit, then switches its equipment objects to match. Without that service the level is 0.
 */
#include "units/equipment_display.h"

#include "core/scene_services.h"
#include "economy/shop.h"
#include "platform/game_object.h"
#include "units/battlefield.h"
#include "units/fighter.h"

namespace Qor {

int EquipmentDisplay::WeaponIndexFor(int32_t level) {
  // Levels outside 0 to 15 take the last weapon, negative ones included. Inside, 2 gives index 0,
  // 3 gives 1, 7 gives 2, 9 gives 3 and 12 gives 4.
  if (level < 0 || level >= 16) return 5;
  if (level <= 2) return 0;
  if (level <= 6) return 1;
  if (level <= 8) return 2;
  if (level <= 11) return 3;
  return 4;
}

void EquipmentDisplay::OnStart() {
  // The unit's own start, earlier on the same object, has already set IsEnemy.
  fighter_ = Object().GetComponent<Fighter>();
  const Fighter* warrior = fighter_.Get();
  if (!warrior) return;
  if (warrior->IsEnemy()) {
    const Battlefield* battle = SceneServices::Find<Battlefield>();
    level_ = battle ? battle->EnemyLevel() : 0;
  } else {
    const Shop* shop = SceneServices::Find<Shop>();
    level_ = shop ? shop->UpgradeLevel(warrior->kindIndex) : 0;
  }
  ShowEquipment();
}

void EquipmentDisplay::ShowEquipment() {
  const Fighter* warrior = fighter_.Get();
  if (!warrior) return;
  if (warrior->kind->equipment == EquipmentSet::HelmOnly) {
    if (level_ >= 1)
      if (auto* h = helm.Get()) h->SetActive(true);
    return;
  }
  // All weapons are hidden first so that one at most shows; helm and shield are only ever switched
  // on here.
  for (const auto& weapon : weapons)
    if (auto* w = weapon.Get()) w->SetActive(false);
  const int index = WeaponIndexFor(level_);
  if (index < static_cast<int>(weapons.size()))
    if (auto* w = weapons[index].Get()) w->SetActive(true);
  if (ShieldShownFor(level_))
    if (auto* s = shield.Get()) s->SetActive(true);
  if (HelmShownFor(level_))
    if (auto* h = helm.Get()) h->SetActive(true);
}

}  // namespace Qor
