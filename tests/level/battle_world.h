#pragma once
// The battle's parts in the running game scene, for tests that look at units and the controller
// directly: the current stage's enemies, the army, and a world started on a prepared save.

#include <initializer_list>
#include <utility>
#include <vector>

#include "core/scene_services.h"
#include "core/unit_list.h"
#include "flows/test_world.h"
#include "level/battle_controller.h"
#include "level/player_army.h"
#include "level/progress_world.h"
#include "level/stage.h"
#include "level/stage_manager.h"
#include "units/fighter.h"

namespace test {

using Stored = std::initializer_list<std::pair<const char*, int32_t>>;

// The game on an in-memory save holding `stored`, started as a new process would.
inline std::unique_ptr<TestWorld> WorldWith(Stored stored) {
  if (stored.size() == 0) return std::make_unique<TestWorld>();
  return std::make_unique<ProgressWorld>(StoredValues(stored));
}

inline Qor::StageManager& Stages() { return *Qor::SceneServices::Find<Qor::StageManager>(); }
inline Qor::PlayerArmy& Army() { return *Qor::SceneServices::Find<Qor::PlayerArmy>(); }
inline Qor::BattleController& Battle() { return *Qor::SceneServices::Find<Qor::BattleController>(); }
inline Qor::Stage& CurrentStage() { return *Stages().CurrentStage(); }

inline std::vector<Qor::Fighter*> Units(const Qor::RefList<Qor::Fighter>& list) {
  std::vector<Qor::Fighter*> units;
  for (const auto& ref : list) units.push_back(ref.Get());
  return units;
}
inline std::vector<Qor::Fighter*> Enemies() { return Units(CurrentStage().Enemies()); }
inline std::vector<Qor::Fighter*> Players() { return Units(Army().Units()); }

// Kills a unit outright, as a landing strike would.
inline void Kill(Qor::Fighter& unit) { unit.TakeDamage(unit.Health()); }
inline void KillAll(const std::vector<Qor::Fighter*>& units) {
  for (Qor::Fighter* unit : units) Kill(*unit);
}

// Puts a unit somewhere else at once: its agent leaves the crowd and joins again there.
inline void Teleport(Qor::Fighter& unit, qor::engine::Vec3 to) {
  qor::engine::NavAgent* agent = unit.navAgent.Get();
  if (agent) agent->SetEnabled(false);
  unit.GetTransform().SetPosition(to);
  if (agent) agent->SetEnabled(true);
}

}  // namespace test
