/*
 * Hands out ten scene services by name from one shared set of slots. Each accessor returns
 * whatever its slot's Get yields at that moment and keeps no pointer of its own, and the reset
 * works on the same set, so lookups and reset cannot drift onto different copies.
 */
#include "core/scene_services.h"

// The registry names the ten service types, so this file sees them whole; it is the one place in
// core that includes the game folders.
#include "economy/upgrade_ui.h"
#include "economy/wallet.h"
#include "level/battle_controller.h"
#include "level/level_counter.h"
#include "level/player_army.h"
#include "level/stages_manager.h"
#include "screens/game_ui.h"
#include "screens/menu_ui.h"
#include "screens/tutorial.h"
#include "units/camera_script.h"

namespace Qor {

// The local static is built on the first call, so the slots exist whenever an accessor asks,
// whatever order the program's globals are initialised in.
SceneServices::AllSlots& SceneServices::Slots() {
  static AllSlots slots;
  return slots;
}

Qor::Wallet* SceneServices::Wallet() { return Slots().wallet.Get(); }
Qor::QorMenuUI* SceneServices::QorMenuUI() { return Slots().menu.Get(); }
Qor::LevelCounter* SceneServices::LevelCounter() { return Slots().levelCounter.Get(); }
Qor::QorGameUI* SceneServices::QorGameUI() { return Slots().gameUi.Get(); }
Qor::QorStagesManager* SceneServices::QorStagesManager() { return Slots().stagesManager.Get(); }
Qor::PlayerArmy* SceneServices::PlayerArmy() { return Slots().playerArmy.Get(); }
Qor::BattleController* SceneServices::BattleController() { return Slots().battleController.Get(); }
Qor::QorCameraScript* SceneServices::QorCameraScript() { return Slots().camera.Get(); }
Qor::QorUpgradeUI* SceneServices::QorUpgradeUI() { return Slots().upgradeUi.Get(); }
Qor::QorTutorial* SceneServices::QorTutorial() { return Slots().tutorial.Get(); }

// Slots are reset one by one: a service given a new slot needs its own line here.
void SceneServices::ResetForNewProcess() {
  AllSlots& s = Slots();
  s.wallet.Reset();
  s.menu.Reset();
  s.levelCounter.Reset();
  s.gameUi.Reset();
  s.stagesManager.Reset();
  s.playerArmy.Reset();
  s.battleController.Reset();
  s.camera.Reset();
  s.upgradeUi.Reset();
  s.tutorial.Reset();
}

}  // namespace Qor
