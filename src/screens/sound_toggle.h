#pragma once
// The player's sound switch: the mute button and the M key (which an ad's overlay lets through)
// turn all of the game's sound off and on. The choice is stored, so a muted game starts muted;
// the button's icon shows which it is.

#include <string>

#include "platform/component.h"
#include "platform/ref.h"
#include "platform/ui.h"

namespace Qor {

class SoundToggle : public qor::engine::Component {
 public:
  qor::engine::Ref<qor::engine::Image> icon;  // the button's picture
  std::string soundOnIcon;                    // icon names for the two states
  std::string soundOffIcon;

  void ToggleMute();
  bool Muted() const;

 protected:
  void OnWake() override;
  void OnStart() override;
  void OnFrame(float dt) override;

 private:
  void Apply(bool muted);
  void ShowIcon();
};

}  // namespace Qor
