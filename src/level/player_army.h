#pragma once
// The player's units: how many warriors and archers the player owns (stored), and the list of
// the living ones in the scene, created on the current stage's player places.

#include <cstdint>

#include "core/unit_list.h"
#include "platform/component.h"

namespace Qor {

class QorWarrior;

class PlayerArmy : public qor::engine::Component {
 public:
  static constexpr int32_t kMaxArmySize = 55;

  int32_t WarriorCount = 2;
  int32_t ArcherCount = 0;
  RefList<QorWarrior> PlayerWarriors;
  int32_t SpawnedCount = 0;

  void AddWarrior();
  void AddArcher();
  void Respawn();
  QorWarrior* RandomUnit() const;
  void RemoveUnit(QorWarrior* unit);

 protected:
  void OnWake() override { LoadCounts(); }
  void OnStart() override { SpawnAll(); }

 private:
  void LoadCounts();
  void SaveCounts();
  void SpawnAll();
  void SpawnWarriors();
  void SpawnArchers();
  void SpawnOne(bool archer);
};

}  // namespace Qor
