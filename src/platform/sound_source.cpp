#include "platform/sound_source.h"

#include "platform/engine.h"

namespace qor::engine {
namespace {
SoundSource::Backend& CurrentBackend() {
  static SoundSource::Backend backend;
  return backend;
}
}  // namespace

void SoundSource::SetBackend(Backend backend) { CurrentBackend() = std::move(backend); }

void SoundSource::Play() {
  ++playCount;
  if (auto& backend = CurrentBackend()) backend(sound, pitch, volume);
}

void ParticleEffect::Play() {
  ++playCount;
  startedAt = GetEngine().GetTime().time;
}

bool ParticleEffect::Playing() const {
  return startedAt >= 0 && GetEngine().GetTime().time - startedAt < duration;
}

float ParticleEffect::Progress() const {
  if (startedAt < 0 || duration <= 0) return 1;
  return static_cast<float>(std::min(1.0, (GetEngine().GetTime().time - startedAt) / duration));
}

}  // namespace qor::engine
