/*
 * Scales an element by a cosine of game time, starting from the scale saved on wake so that swells
 * do not accumulate.
 */
#include "platform/pulse.h"

#include <cmath>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/math.h"

namespace qor::engine {

void Pulse::OnWake() { restScale_ = GetTransform().LocalScale(); }

void Pulse::OnDisable() { GetTransform().SetLocalScale(restScale_); }

void Pulse::OnBeforeDraw() {
  if (period <= 0) return;
  const double phase = std::fmod(GetEngine().GetTime().time, static_cast<double>(period)) / period;
  // 1 - cos runs from 0 to 2, so the default amount peaks at 1.06 at phase 0.5.
  const float swell = 1 + amount * 0.5f * static_cast<float>(1 - std::cos(kTwoPi * phase));
  GetTransform().SetLocalScale(restScale_ * swell);
}

}  // namespace qor::engine
