#pragma once
// The menu between battles: shows and hides its panel, starts a battle, removes the tutorial
// once it is done, and carries the development key that adds coins.

#include "platform/component.h"
#include "platform/ref.h"
#include "platform/event.h"
#include "platform/sound_source.h"
#include "platform/ui.h"

namespace Qor {

class MainMenu : public qor::engine::Component {
 public:
  static constexpr int32_t kDevelopmentCoins = 1440;

  qor::engine::Ref<qor::engine::GameObject> menuUIWrapper;
  qor::engine::Ref<qor::engine::SoundSource> startAudioSource;
  qor::engine::Ref<qor::engine::GameObject> TutorialWrapper;

  void ShowMenu(bool show);
  void StartBattleButton();

 protected:
  void OnWake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnFrame(float dt) override;

 private:
  qor::engine::Subscription nextStageListener_;  // the menu comes back once the army stands on the next stage
};

class Wallet;

// The menu's coin label: written only when the wallet announces a change.
class MoneyLabel : public qor::engine::Component {
 public:
  qor::engine::Ref<qor::engine::Label> moneyDisplayText;
  qor::engine::Ref<Wallet> wallet_;
  void ShowMoney(int32_t balance);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  qor::engine::Subscription listener_;
};

}  // namespace Qor
