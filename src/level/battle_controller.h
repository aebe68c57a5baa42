#pragma once
// Runs one battle on the current stage from the start button to its outcome, holds the unit
// templates and assets the other parts share, and hosts timed actions for them. Units reach it
// as their battlefield; the screens hear its outcomes through its events.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/unit_list.h"
#include "platform/component.h"
#include "platform/event.h"
#include "platform/ref.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/sound_source.h"
#include "startup/scene_timer.h"
#include "units/battlefield.h"

namespace Qor {

class Fighter;

class BattleController : public qor::engine::Component, public Battlefield, public SceneTimer {
 public:
  UnitSkins skins;
  std::vector<qor::engine::PrefabRef> PlayerPrefabs;  // by kind
  std::vector<qor::engine::PrefabRef> EnemyPrefabs;   // by kind
  qor::engine::PrefabRef GoldForDeadPrefab;
  qor::engine::Ref<qor::engine::SoundSource> ClickAudioSource;
  qor::engine::Ref<qor::engine::SoundSource> coinSound;  // the coins of a kill
  const RefList<Fighter>* EnemyStageWarriors = nullptr;   // the current stage's list, not a copy
  const RefList<Fighter>* PlayerStageWarriors = nullptr;  // the army's list, not a copy
  int32_t _moveIndex = 0;
  bool _outcomeDecided = false;

  // The last stage was won; the army was wiped out (told 0.8 s later, when the panel is due);
  // a cleared stage lies behind and the army stands on the next one.
  qor::engine::Event<> Won;
  qor::engine::Event<> Lost;
  qor::engine::Event<> ReadyForNextStage;

  // Whether this battle was decided by the army's loss (tools tell a defeat from a cleared stage
  // by it, also in the 0.8 s before the defeat panel).
  bool ArmyLost() const { return _armyLost; }

  void StartBattle();
  void CheckStageOutcome();
  void RunAfter(float seconds, std::function<void()> action) override;
  void PlayClick();
  void PlayCoinSound();  // at a random pitch near the sound's own

  // The battlefield the units see.
  Fighter* PickOpponent(bool pickerIsEnemy) override;
  int32_t EnemyLevel() const override;
  int32_t LevelsWon() const override;
  const UnitSkins& Skins() const override { return skins; }
  void UnitFell(Fighter& unit) override;
  void PayForKill(qor::engine::Vec3 at) override;

 private:
  void RefreshLists();
  qor::engine::Routine StageClearedSequence();
  qor::engine::Routine DefeatSequence();
  bool _armyLost = false;
};

}  // namespace Qor
