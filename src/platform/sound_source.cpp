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

}  // namespace qor::engine
