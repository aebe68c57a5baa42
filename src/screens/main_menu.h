#pragma once
// The menu between battles: shows and hides its panel, starts a battle, removes the tutorial
// once it is done, and carries the development key that adds coins. The menu loop plays under
// it, the battle loop from the start of a battle.

#include "platform/component.h"
#include "platform/event.h"
#include "platform/ref.h"
#include "platform/sound_source.h"
#include "platform/ui.h"

namespace Qor {

class MainMenu : public qor::engine::Component {
 public:
  static constexpr int32_t kDevelopmentCoins = 1440;

  qor::engine::Ref<qor::engine::GameObject> panel;
  qor::engine::Ref<qor::engine::SoundSource> startSound;
  qor::engine::Ref<qor::engine::GameObject> tutorialObject;

  void ShowMenu(bool show);
  void StartBattleButton();

 protected:
  void OnWake() override;
  void OnStart() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnFrame(float dt) override;

 private:
  qor::engine::Subscription nextStageListener_;  // the menu comes back once the army stands on the next stage
};

}  // namespace Qor
