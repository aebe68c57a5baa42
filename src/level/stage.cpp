#include "level/stage.h"

#include "core/scene_services.h"
#include "level/battle_controller.h"
#include "platform/log.h"
#include "units/fighter.h"

namespace Qor {

namespace engine = qor::engine;

namespace {
// Enemies face the player's side, at lower Z.
const engine::Quat kFacingPlayer = engine::Quat::EulerRadians(0, engine::kPi, 0);
}  // namespace

engine::Vec3 Stage::NextEnemyPoint() {
  // The catalogue check guarantees enough points; should one still run out, the last is reused
  // with a small offset rather than reading past the list.
  if (enemyPoints.empty()) return GetTransform().Position();
  const int32_t last = static_cast<int32_t>(enemyPoints.size()) - 1;
  const int32_t i = std::min(spawnIndex_, last);
  engine::Vec3 p = enemyPoints[i] ? enemyPoints[i]->Position() : GetTransform().Position();
  if (spawnIndex_ > last) p.x += 0.6f * static_cast<float>(spawnIndex_ - last);
  return p;
}

void Stage::SpawnOne(const engine::Prefab& prefab, engine::Vec3 position) {
  engine::GameObject& object = GetScene().Instantiate(prefab, position, kFacingPlayer);
  enemies_.Add(object.GetComponent<Fighter>());
  ++spawnIndex_;
}

void Stage::SpawnEnemies(std::span<const int32_t> perKind, const engine::PrefabRef& boss) {
  BattleController* battle = SceneServices::Find<BattleController>();
  if (!battle) return;
  for (size_t kind = 0; kind < perKind.size() && kind < battle->enemyTemplates.size(); ++kind)
    for (int32_t i = 0; i < perKind[kind]; ++i) SpawnOne(*battle->enemyTemplates[kind], NextEnemyPoint());
  if (boss) {
    const engine::Vec3 at = bossPoint ? bossPoint->Position() : NextEnemyPoint();
    SpawnOne(*boss, at);
  }
}

engine::Transform* Stage::PlayerPoint(int32_t index) const {
  if (playerPoints.empty()) return const_cast<engine::Transform*>(&GetTransform());
  // The army never passes the number of places; clamp rather than read past the list.
  const int32_t last = static_cast<int32_t>(playerPoints.size()) - 1;
  return playerPoints[std::clamp(index, 0, last)].Get();
}

Fighter* Stage::RandomUnit() const { return enemies_.RandomPick(); }

void Stage::RemoveUnit(Fighter* unit) { enemies_.Remove(unit); }

void Stage::SetEnemiesSleeping(bool sleeping) {
  // A body stays asleep where it fell.
  for (const auto& ref : enemies_)
    if (Fighter* enemy = ref.Get(); enemy && !(enemy->IsDead() && !sleeping)) GetScene().SetSleeping(enemy->Object(), sleeping);
}

}  // namespace Qor
