#pragma once
// The player's units: how many of each kind the player owns (stored), and the list of the
// living ones in the scene, created on the current stage's player places, kind by kind.

#include <cstdint>
#include <span>
#include <vector>

#include "core/unit_list.h"
#include "economy/purchase.h"
#include "economy/shop_army.h"
#include "platform/component.h"
#include "units/unit_kind.h"

namespace Qor {

class Fighter;

class PlayerArmy : public qor::engine::Component, public ShopArmy {
 public:
  std::span<const UnitKind> kinds;  // the kind table

  // How many units of the kind the player owns.
  int32_t Count(int kind) const { return kind >= 0 && kind < static_cast<int>(counts_.size()) ? counts_[kind] : 0; }
  void AddUnit(int kind) override;
  void Respawn() override;
  int32_t FieldedUnits() const override { return spawnedCount_; }
  // The living units on the field.
  const RefList<Fighter>& Units() const { return units_; }
  Fighter* RandomUnit() const;
  void RemoveUnit(Fighter* unit);
  // A unit made elsewhere joins the list of the living (it counts for none of the stored kinds).
  void Join(Fighter& unit);

 protected:
  void OnWake() override { LoadCounts(); }
  void OnStart() override { SpawnAll(); }

 private:
  void LoadCounts();
  void SaveCounts();
  void SpawnAll();
  void SpawnOne(int kind);
  std::vector<int32_t> counts_;  // by kind
  RefList<Fighter> units_;
  int32_t spawnedCount_ = 0;  // placed since the army was last made again
};

}  // namespace Qor
