/*
 * Play stamps the engine's game time, and Playing and Progress derive their answers from that
 * stamp.
 */
#include "platform/particle_effect.h"

#include <algorithm>

#include "platform/engine.h"

namespace qor::engine {

void ParticleEffect::Play() {
  ++playCount;
  startedAt = GetEngine().GetTime().time;
}

bool ParticleEffect::Playing() const {
  return startedAt >= 0 && GetEngine().GetTime().time - startedAt < duration;
}

float ParticleEffect::Progress() const {
  // Never played or without a duration counts as finished, which also avoids dividing by zero.
  if (startedAt < 0 || duration <= 0) return 1;
  return static_cast<float>(std::min(1.0, (GetEngine().GetTime().time - startedAt) / duration));
}

}  // namespace qor::engine
