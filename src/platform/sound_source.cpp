/*
 * Tallies plays on the component itself before Audio gets the request.
 */
#include "platform/sound_source.h"

#include "platform/audio.h"

namespace qor::engine {

void SoundSource::Play() {
  ++playCount;
  Audio::PlaySound(sound, pitch, volume);
}

}  // namespace qor::engine
