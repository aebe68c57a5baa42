#include "screens/main_menu.h"

#include <string>

#include "core/game_store.h"
#include "core/music_tracks.h"
#include "core/save_keys.h"
#include "core/scene_services.h"
#include "economy/wallet.h"
#include "level/battle_controller.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "screens/tutorial.h"

namespace Qor {

namespace engine = qor::engine;

void MainMenu::OnWake() {
  // At once, not at the frame's end, so that no tutorial is found for the rest of the scene.
  if (Store().Has(SaveKeys::kTutorialDone))
    if (engine::GameObject* tutorial = tutorialObject.Get()) GetScene().DestroyNow(*tutorial);
}

// Every scene opens on the menu. The menu loop carries on across the reload that ends a level,
// since the result panels already asked for it.
void MainMenu::OnStart() { engine::Audio::PlayMusic(MusicTracks::kMenu); }

void MainMenu::OnEnable() {
  if (BattleController* battle = SceneServices::Find<BattleController>())
    nextStageListener_ = battle->readyForNextStage.Add([this] { ShowMenu(true); }, this);
}

void MainMenu::OnDisable() { nextStageListener_.Reset(); }

void MainMenu::ShowMenu(bool show) {
  if (show) {
    if (engine::SoundSource* sound = startSound.Get()) sound->Play();
    engine::Audio::PlayMusic(MusicTracks::kMenu);
    if (Tutorial* tutorial = SceneServices::Find<Tutorial>(); tutorial && tutorial->CurrentStep() == TutorialStep::StartFirstBattle)
      tutorial->GoToStep(TutorialStep::BuyAnArcher, true);
  }
  if (engine::GameObject* shown = panel.Get()) shown->SetActive(show);
}

void MainMenu::StartBattleButton() {
  if (BattleController* battle = SceneServices::Find<BattleController>()) battle->StartBattle();
  ShowMenu(false);
  engine::Audio::PlayMusic(MusicTracks::kBattle);
  if (Tutorial* tutorial = SceneServices::Find<Tutorial>()) {
    // The pointer hides while the battle runs; the last start ends the guide.
    if (tutorial->CurrentStep() == TutorialStep::StartFirstBattle) tutorial->GoToStep(TutorialStep::StartFirstBattle, false);
    if (tutorial->CurrentStep() == TutorialStep::StartSecondBattle) tutorial->GoToStep(TutorialStep::StartSecondBattle, false);
    if (tutorial->CurrentStep() == TutorialStep::StartNextBattle) tutorial->GoToStep(TutorialStep::Done, false);
  }
}

void MainMenu::OnFrame(float) {
  if (GetEngine().GetInput().KeyDown(engine::Key::E))
    if (Wallet* wallet = SceneServices::Find<Wallet>()) wallet->AddCoins(kDevelopmentCoins);
}

}  // namespace Qor
