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
  static constexpr int32_t kCoinsPerKill = 5;  // paid for every enemy that falls

  UnitSkins skins;
  std::vector<qor::engine::PrefabRef> playerTemplates;  // by kind
  std::vector<qor::engine::PrefabRef> enemyTemplates;   // by kind
  qor::engine::PrefabRef coinBurst;
  qor::engine::Ref<qor::engine::SoundSource> clickSound;
  qor::engine::Ref<qor::engine::SoundSource> coinSound;  // the coins of a kill
  qor::engine::Ref<qor::engine::SoundSource> deathSound;  // a unit of either side falls

  // The last stage was won; the army was wiped out (told 0.8 s later, when the panel is due);
  // a cleared stage lies behind and the army stands on the next one.
  qor::engine::Event<> won;
  qor::engine::Event<> lost;
  qor::engine::Event<> readyForNextStage;

  // Whether this battle has an outcome; whether the army's loss decided it (tools tell a defeat
  // from a cleared stage by it, also in the 0.8 s before the defeat panel).
  bool OutcomeDecided() const { return outcomeDecided_; }
  bool ArmyLost() const { return armyLost_; }
  // The lists the battle fights with (the current stage's enemies, the army), not copies; and
  // how many of the army were sent on to the next stage's places.
  const RefList<Fighter>* EnemiesInBattle() const { return enemies_; }
  const RefList<Fighter>* ArmyInBattle() const { return army_; }
  int32_t UnitsMovedOn() const { return moveIndex_; }
  // How many of the army stood when the current stage's battle began.
  int32_t ArmyAtStageStart() const { return armyAtStageStart_; }

  void StartBattle();
  void CheckStageOutcome();
  void RunAfter(float seconds, std::function<void()> action) override;
  void PlayClick();
  void PlayCoinSound();  // at a random pitch near the sound's own
  // Deeper for an enemy than for one of ours, so the ear tells who fell.
  void PlayDeathSound(bool enemy);

  // The battlefield the units see.
  Fighter* PickOpponent(bool pickerIsEnemy) override;
  int32_t EnemyLevel() const override;
  int32_t LevelsWon() const override;
  const UnitSkins& Skins() const override { return skins; }
  void UnitFell(Fighter& unit) override;
  void PayForKill(qor::engine::Vec3 at) override;

 private:
  void RefreshLists();
  const RefList<Fighter>* enemies_ = nullptr;  // the current stage's list, not a copy
  const RefList<Fighter>* army_ = nullptr;     // the army's list, not a copy
  int32_t moveIndex_ = 0;
  int32_t armyAtStageStart_ = 0;
  bool outcomeDecided_ = false;
  qor::engine::Routine StageClearedSequence();
  qor::engine::Routine DefeatSequence();
  bool armyLost_ = false;
};

}  // namespace Qor
