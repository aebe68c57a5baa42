#include "level/level_counter.h"

#include "core/game_store.h"
#include "core/saturating.h"
#include "core/save_keys.h"
#include "platform/log.h"

namespace Qor {

void LevelCounter::OnWake() {
  CompletedLevels = Store().GetInt(SaveKeys::kCompletedLevels, 0);
  if (CompletedLevels < 0) {
    qor::engine::Log::Info("stored CompletedLevels {} is below 0; playing from the first level", CompletedLevels);
    CompletedLevels = 0;
  }
}

void LevelCounter::Increment() {
  CompletedLevels = SaturatingAdd(CompletedLevels, 1);
  Store().SetInt(SaveKeys::kCompletedLevels, CompletedLevels);
}

}  // namespace Qor
