/*
 * Tracks the current look and the wins on it. Load must come before CountWin, or counting starts
 * from zero and overwrites the save.
 */
#include "level/look_rotation.h"

#include "core/game_store.h"
#include "core/saturating.h"
#include "core/save_keys.h"

namespace Qor {

void LookRotation::Load() {
  qor::engine::SaveStore& store = Store();
  look_ = store.GetInt(SaveKeys::kStageSetIndex, 0);
  winsOnLook_ = store.GetInt(SaveKeys::kWinsInSet, 0);
  if (look_ < 0 || look_ >= kLooks) look_ = 0;
  if (winsOnLook_ < 0 || winsOnLook_ >= kWinsPerLook) winsOnLook_ = 0;
}

void LookRotation::CountWin() {
  winsOnLook_ = SaturatingAdd(winsOnLook_, 1);
  if (winsOnLook_ >= kWinsPerLook) {
    winsOnLook_ = 0;
    // From look 2 with one win, the next win gives look 0 with none.
    look_ = look_ < kLooks - 1 ? look_ + 1 : 0;
    Store().SetInt(SaveKeys::kStageSetIndex, look_);
  }
  Store().SetInt(SaveKeys::kWinsInSet, winsOnLook_);
}

}  // namespace Qor
