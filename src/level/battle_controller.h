#pragma once
// Runs one battle on the current stage from the start button to its outcome, holds the unit
// templates and assets the other parts share, and hosts timed actions for them.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/unit_list.h"
#include "platform/component.h"
#include "platform/ref.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/sound_source.h"

namespace Qor {

class QorWarrior;

class BattleController : public qor::engine::Component {
 public:
  qor::engine::MaterialRef DeathMaterial;
  std::array<qor::engine::TextureRef, 4> CharacterTextures;  // enemy, enemy hit, player, player hit
  std::vector<qor::engine::PrefabRef> PlayerPrefabs;  // by kind
  std::vector<qor::engine::PrefabRef> EnemyPrefabs;   // by kind
  qor::engine::PrefabRef GoldForDeadPrefab;
  qor::engine::Ref<qor::engine::SoundSource> ClickAudioSource;
  const RefList<QorWarrior>* EnemyStageWarriors = nullptr;   // the current stage's list, not a copy
  const RefList<QorWarrior>* PlayerStageWarriors = nullptr;  // the army's list, not a copy
  int32_t _moveIndex = 0;
  bool _outcomeDecided = false;

  // Whether this battle was decided by the army's loss (tools tell a defeat from a cleared stage
  // by it, also in the 0.8 s before the defeat panel).
  bool ArmyLost() const { return _armyLost; }

  void StartBattle();
  void CheckStageOutcome();
  void RunAfter(float seconds, std::function<void()> action);
  void PlayClick();

 private:
  void RefreshLists();
  qor::engine::Routine StageClearedSequence();
  qor::engine::Routine DefeatSequence();
  bool _armyLost = false;
};

}  // namespace Qor
