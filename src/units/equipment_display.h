#pragma once
// Shows a unit's weapon, shield and helm by its level, once, when the unit starts.

#include <cstdint>
#include <vector>

#include "platform/component.h"
#include "platform/ref.h"

namespace Qor {

class Fighter;

class EquipmentDisplay : public qor::engine::Component {
 public:
  std::vector<qor::engine::Ref<qor::engine::GameObject>> weapons;  // indices 0 to 5 are used
  qor::engine::Ref<qor::engine::GameObject> helm;
  qor::engine::Ref<qor::engine::GameObject> shield;
  void ShowEquipment();
  int32_t Level() const { return level_; }  // the level shown
  // Which weapon a melee unit of `level` carries, and whether it shows shield and helm.
  static int WeaponIndexFor(int32_t level);
  static bool ShieldShownFor(int32_t level) { return level != 0; }
  static bool HelmShownFor(int32_t level) { return level < 0 || level >= 5; }

 protected:
  void OnStart() override;

 private:
  qor::engine::Ref<Fighter> fighter_;
  int32_t level_ = 0;
};

}  // namespace Qor
