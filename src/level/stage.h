#pragma once
// One laid-out stage: its spawn points and player places, and the list of its living enemies.

#include <cstdint>
#include <span>
#include <vector>

#include "core/unit_list.h"
#include "platform/component.h"
#include "platform/ref.h"
#include "platform/scene.h"

namespace Qor {

class Fighter;

class Stage : public qor::engine::Component {
 public:
  std::vector<qor::engine::Ref<qor::engine::Transform>> enemyPoints;   // used in order
  std::vector<qor::engine::Ref<qor::engine::Transform>> playerPoints;  // one per unit, in order
  qor::engine::Ref<qor::engine::Transform> bossPoint;

  // `perKind[k]` enemies of kind k, kind by kind, then the boss (when there is one).
  void SpawnEnemies(std::span<const int32_t> perKind, const qor::engine::PrefabRef& boss);
  // The place of player unit `index`; callers use its world position.
  qor::engine::Transform* PlayerPoint(int32_t index) const;
  Fighter* RandomUnit() const;
  void RemoveUnit(Fighter* unit);
  // The enemies of a stage that is not being fought sleep where they stand, costing nothing a
  // frame, until it is (or a unit touches one, which wakes that one).
  void SetEnemiesSleeping(bool sleeping);
  // The living enemies of the stage, and how many were placed.
  const RefList<Fighter>& Enemies() const { return enemies_; }
  int32_t EnemiesPlaced() const { return spawnIndex_; }

 private:
  void SpawnOne(const qor::engine::Prefab& prefab, qor::engine::Vec3 position);
  qor::engine::Vec3 NextEnemyPoint();
  RefList<Fighter> enemies_;
  int32_t spawnIndex_ = 0;
};

}  // namespace Qor
