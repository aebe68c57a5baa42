#pragma once
// Reads a running game the way the automation driver reports it: one JSON object with the save,
// the level, the battle, the army, the screens, the tutorial, the remote switch and the ads. It
// only reads; nothing in the game changes because it was looked at.
//
// The battle, as the probe names it (the controller keeps no such state of its own):
//   idle     the menu is up: no battle started on this stage yet, or the army stands on the
//            next stage after a cleared one
//   running  a battle was started and no side has been wiped out yet
//   cleared  the stage's enemies are all dead and another stage follows: the army walks on
//            until the menu returns
//   won      the victory panel is shown
//   lost     the army was wiped out: the enemies celebrate and the defeat panel is (or, within
//            0.8 s, will be) shown
// Precedence is won, lost (panel), idle, then the controller's decision: a battle decided by the
// army's loss is lost, any other decided battle cleared (both sides gone at once clear the stage).

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Qor {
class Game;
}

namespace Qor::App {

enum class BattleState { Idle, Running, Cleared, Won, Lost };
const char* ToString(BattleState state);

// What `until` can wait for.
enum class ProbeCondition {
  Menu,        // the menu panel is shown
  Victory,     // the victory panel is shown
  Defeat,      // the defeat panel is shown
  BattleOver,  // the battle is cleared, won or lost
  AdShowing,   // an ad (interstitial or rewarded video) covers the screen
  SwitchDone,  // the remote switch decision is final for this run (on, off, ended, gave up)
};
std::optional<ProbeCondition> ParseProbeCondition(std::string_view name);
std::string ProbeConditionList();  // every name, comma separated
const char* ToString(ProbeCondition condition);

class GameProbe {
 public:
  explicit GameProbe(Game& game) : game_(game) {}

  // The whole state, field names as the driver's protocol gives them.
  nlohmann::json State() const;
  BattleState Battle() const;
  bool Holds(ProbeCondition condition) const;

  // Single readings the tools use on their own.
  bool PanelShown(const char* name) const;
  bool AdShowing() const;
  bool SwitchDone() const;

 private:
  nlohmann::json Store() const;
  // Whether written values wait for the disk, and why the last commit failed.
  nlohmann::json SaveStatus() const;
  nlohmann::json Level() const;
  nlohmann::json Army() const;
  nlohmann::json Panels() const;
  nlohmann::json Labels() const;
  nlohmann::json Buttons() const;
  nlohmann::json Tip() const;
  nlohmann::json Tutorial() const;
  nlohmann::json Strip() const;
  nlohmann::json Switch() const;
  nlohmann::json Ads() const;
  nlohmann::json Analytics() const;
  // The music asked for last (null for none); how often each sound of the bank was asked to
  // play since the process started.
  static nlohmann::json Music();
  static nlohmann::json Sounds();

  Game& game_;
};

}  // namespace Qor::App
