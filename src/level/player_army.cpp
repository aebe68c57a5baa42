#include "level/player_army.h"

#include <algorithm>

#include "core/game_store.h"
#include "core/saturating.h"
#include "core/save_keys.h"
#include "core/scene_services.h"
#include "level/battle_controller.h"
#include "level/stage_item.h"
#include "level/stages_manager.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "units/warrior.h"

namespace Qor {

namespace engine = qor::engine;

void PlayerArmy::LoadCounts() {
  engine::SaveStore& store = Store();
  WarriorCount = store.Has(SaveKeys::kWarriorCount) ? store.GetInt(SaveKeys::kWarriorCount, 2) : 2;
  ArcherCount = store.GetInt(SaveKeys::kArcherCount, 0);
  // Values the game never writes are brought back into its range rather than trusted.
  if (WarriorCount < 0 || ArcherCount < 0) {
    engine::Log::Info("stored army counts {} and {} include a negative; using 0 for it", WarriorCount, ArcherCount);
    WarriorCount = std::max(WarriorCount, 0);
    ArcherCount = std::max(ArcherCount, 0);
  }
  if (static_cast<int64_t>(WarriorCount) + ArcherCount > kMaxArmySize) {
    engine::Log::Info("stored army of {} warriors and {} archers passes {}; trimming it", WarriorCount, ArcherCount,
                      kMaxArmySize);
    WarriorCount = std::min(WarriorCount, kMaxArmySize);
    ArcherCount = std::min(ArcherCount, kMaxArmySize - WarriorCount);
  }
}

void PlayerArmy::SaveCounts() {
  engine::SaveStore& store = Store();
  store.SetInt(SaveKeys::kArcherCount, ArcherCount);
  store.SetInt(SaveKeys::kWarriorCount, WarriorCount);
}

void PlayerArmy::SpawnAll() {
  SpawnedCount = 0;
  SpawnWarriors();
  SpawnArchers();
}

void PlayerArmy::SpawnWarriors() {
  for (int32_t i = 0; i < WarriorCount; ++i) SpawnOne(false);
}

void PlayerArmy::SpawnArchers() {
  for (int32_t i = 0; i < ArcherCount; ++i) SpawnOne(true);
}

void PlayerArmy::SpawnOne(bool archer) {
  BattleController* battle = SceneServices::BattleController();
  QorStagesManager* stages = SceneServices::QorStagesManager();
  QorStageItem* stage = stages ? stages->CurrentStageItem() : nullptr;
  if (!battle || !stage) return;
  const engine::PrefabRef& prefab = archer ? battle->PlayerArcherPrefab : battle->PlayerWarriorPrefab;
  const engine::Transform* place = stage->PlayerPoint(SpawnedCount);
  engine::GameObject& unit = GetScene().Instantiate(*prefab, place ? place->Position() : engine::Vec3{}, engine::Quat{});
  PlayerWarriors.Add(unit.GetComponent<QorWarrior>());
  SpawnedCount = SaturatingAdd(SpawnedCount, 1);
}

void PlayerArmy::AddWarrior() {
  WarriorCount = SaturatingAdd(WarriorCount, 1);
  SpawnOne(false);
  SaveCounts();
}

void PlayerArmy::AddArcher() {
  ArcherCount = SaturatingAdd(ArcherCount, 1);
  SpawnOne(true);
  SaveCounts();
}

void PlayerArmy::Respawn() {
  for (const auto& unit : PlayerWarriors)
    if (QorWarrior* u = unit.Get()) GetScene().Destroy(u->Object());
  PlayerWarriors.Clear();
  SpawnAll();
}

QorWarrior* PlayerArmy::RandomUnit() const { return PlayerWarriors.RandomPick(); }

void PlayerArmy::RemoveUnit(QorWarrior* unit) { PlayerWarriors.Remove(unit); }

}  // namespace Qor
