#pragma once
// The army as the shop sees it: how many units stand on the field, one more unit of a kind, and
// every unit made again with the upgrade levels of now. The player's army answers.

#include <cstdint>

namespace Qor {

class ShopArmy {
 public:
  virtual int32_t FieldedUnits() const = 0;  // placed since the army was last made again
  virtual void AddUnit(int kind) = 0;
  virtual void Respawn() = 0;

 protected:
  ~ShopArmy() = default;
};

}  // namespace Qor
