/*
 * Keeps two records of the army: the saved counts per kind, and the units now on the field.
 * LoadCounts sizes and repairs the counts and must run before units are spawned or added. AddUnit
 * raises both records, while RemoveUnit touches only the field, so Respawn brings the fallen back
 * from the counts.
 */
#include "level/player_army.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "core/game_store.h"
#include "core/saturating.h"
#include "core/scene_services.h"
#include "level/battle_controller.h"
#include "level/stage.h"
#include "level/stage_manager.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "units/fighter.h"

namespace Qor {

namespace engine = qor::engine;

namespace {
// "a, b and c": how the log lists one value per kind.
template <class Item>
std::string ListOfKinds(size_t count, Item item) {
  std::string out;
  // With three items the separators are a comma and then "and"; with two, only "and".
  for (size_t i = 0; i < count; ++i) out += (i == 0 ? "" : i + 1 == count ? " and " : ", ") + item(i);
  return out;
}
}  // namespace

void PlayerArmy::LoadCounts() {
  engine::SaveStore& store = Store();
  counts_.assign(kinds.size(), 0);
  bool negative = false;
  int64_t total = 0;
  for (size_t i = 0; i < kinds.size(); ++i) {
    const UnitKind& kind = kinds[i];
    counts_[i] = store.Has(kind.countKey) ? store.GetInt(kind.countKey, kind.countWhenAbsent) : kind.countWhenAbsent;
    negative = negative || counts_[i] < 0;
  }
  // Values the game never writes are brought back into its range rather than trusted.
  if (negative) {
    engine::Log::Info("stored army counts {} include a negative; using 0 for it",
                      ListOfKinds(counts_.size(), [&](size_t i) { return std::to_string(counts_[i]); }));
    for (int32_t& count : counts_) count = std::max(count, 0);
  }
  // Summed in 64 bits, so large stored counts cannot overflow before the cap is checked.
  for (const int32_t count : counts_) total += count;
  if (total > kArmyCap) {
    engine::Log::Info("stored army of {} passes {}; trimming it",
                      ListOfKinds(counts_.size(), [&](size_t i) { return fmt::format("{} {}", counts_[i], kinds[i].plural); }),
                      kArmyCap);
    // Kinds keep their share in table order: the first kinds are kept whole.
    int32_t room = kArmyCap;
    // For two kinds stored as kArmyCap - 5 and 8, the first stays whole and the second is cut to
    // 5.
    for (int32_t& count : counts_) {
      count = std::min(count, room);
      room -= count;
    }
  }
}

void PlayerArmy::SaveCounts() {
  engine::SaveStore& store = Store();
  for (size_t i = 0; i < kinds.size(); ++i) store.SetInt(kinds[i].countKey, counts_[i]);
}

void PlayerArmy::SpawnAll() {
  spawnedCount_ = 0;
  for (size_t kind = 0; kind < counts_.size(); ++kind)
    for (int32_t i = 0; i < counts_[kind]; ++i) SpawnOne(static_cast<int>(kind));
}

void PlayerArmy::SpawnOne(int kind) {
  BattleController* battle = SceneServices::Find<BattleController>();
  StageManager* stages = SceneServices::Find<StageManager>();
  Stage* stage = stages ? stages->CurrentStage() : nullptr;
  // Returning here leaves spawnedCount_ alone, so no place is used up. A negative kind is not
  // caught; AddUnit rejects it beforehand.
  if (!battle || !stage || kind >= static_cast<int>(battle->playerTemplates.size())) return;
  const engine::PrefabRef& prefab = battle->playerTemplates[kind];
  // The place follows the number spawned, not the number alive: a fallen unit's place is not
  // reused until SpawnAll starts again from 0.
  const engine::Transform* place = stage->PlayerPoint(spawnedCount_);
  engine::GameObject& unit = GetScene().Instantiate(*prefab, place ? place->Position() : engine::Vec3{}, engine::Quat{});
  units_.Add(unit.GetComponent<Fighter>());
  spawnedCount_ = SaturatingAdd(spawnedCount_, 1);
}

void PlayerArmy::AddUnit(int kind) {
  if (kind < 0 || kind >= static_cast<int>(counts_.size())) return;
  // The cap is not tested here; the caller has to check for room.
  counts_[kind] = SaturatingAdd(counts_[kind], 1);
  SpawnOne(kind);
  SaveCounts();
}

void PlayerArmy::Respawn() {
  for (const auto& unit : units_)
    if (Fighter* u = unit.Get()) GetScene().Destroy(u->Object());
  // Cleared before spawning, so the list holds only the new units.
  units_.Clear();
  SpawnAll();
}

Fighter* PlayerArmy::RandomUnit() const { return units_.RandomPick(); }

void PlayerArmy::RemoveUnit(Fighter* unit) { units_.Remove(unit); }

// A joined unit fights but enters no count, so it is not saved and the next Respawn removes it for
// good.
void PlayerArmy::Join(Fighter& unit) { units_.Add(&unit); }

}  // namespace Qor
