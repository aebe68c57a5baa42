#include "screens/sound_toggle.h"

#include "core/game_store.h"
#include "core/save_keys.h"
#include "platform/audio.h"
#include "platform/engine.h"

namespace Qor {

namespace engine = qor::engine;

// Before anything in the scene asks for a sound, so a stored mute holds from the first frame.
void SoundToggle::OnWake() { Apply(Store().GetInt(SaveKeys::kMuted, 0) != 0); }

void SoundToggle::OnStart() { ShowIcon(); }

void SoundToggle::OnFrame(float) {
  if (GetEngine().GetInput().KeyDown(engine::kKeyThroughOverlays)) ToggleMute();
}

bool SoundToggle::Muted() const { return engine::Audio::Muted(); }

void SoundToggle::ToggleMute() {
  const bool muted = !engine::Audio::Muted();
  Store().SetInt(SaveKeys::kMuted, muted ? 1 : 0);
  Apply(muted);
}

void SoundToggle::Apply(bool muted) {
  engine::Audio::SetMuted(muted);
  ShowIcon();
}

void SoundToggle::ShowIcon() {
  if (engine::Image* image = icon.Get()) image->icon = Muted() ? soundOffIcon : soundOnIcon;
}

}  // namespace Qor
