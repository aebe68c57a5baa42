/*
 * Keeps the count of levels won, loading it on waking and saving it at each increment.
 */
#include "level/level_counter.h"

#include "core/game_store.h"
#include "core/saturating.h"
#include "core/save_keys.h"
#include "platform/log.h"

namespace Qor {

void LevelCounter::OnWake() {
  completedLevels_ = Store().GetInt(SaveKeys::kCompletedLevels, 0);
  if (completedLevels_ < 0) {
    qor::engine::Log::Info("stored CompletedLevels {} is below 0; playing from the first level", completedLevels_);
    // Corrected in memory only; the stored value stays until the next Increment.
    completedLevels_ = 0;
  }
}

void LevelCounter::Increment() {
  completedLevels_ = SaturatingAdd(completedLevels_, 1);
  Store().SetInt(SaveKeys::kCompletedLevels, completedLevels_);
}

}  // namespace Qor
