/*
 * Synthesizes the game's sounds and music up front and adds them to one mixing output, which feeds
 * a WAV writer, a speaker or both. Create sets up those sinks first, then Pump advances the mix
 * and Finish closes the file. The first error recorded is kept, so Finish still reports a failure
 * met in Pump.
 */
#include "app/sound_output.h"

#include "content/game_music.h"
#include "content/game_sounds.h"
#include "platform/audio.h"
#include "platform/sound_bank.h"

namespace Qor::App {

namespace engine = qor::engine;

SoundOutput::CreateResult SoundOutput::Create(const Options& options) {
  CreateResult result;
  std::unique_ptr<SoundOutput> sound(new SoundOutput());
  const int rate = sound->output_.GetMixer().SampleRate();
  if (!options.wavFile.empty()) {
    engine::WavWriter::CreateResult created = engine::WavWriter::Create(options.wavFile, rate);
    if (!created.writer) {
      result.error = std::move(created.error);
      return result;
    }
    sound->wav_ = std::move(created.writer);
  }
  if (options.speaker) sound->device_ = engine::AudioDevice::Open(rate);
  // A speaker that did not open is no error. Returning here skips the synthesis when nothing would
  // hear it.
  if (!sound->wav_ && !sound->device_) return result;

  const engine::SoundBank bank(Content::SoundRecipes(), rate);
  for (int id = 0; id < bank.Count(); ++id) {
    sound->output_.AddSound(std::string(Content::kSoundNames[static_cast<size_t>(id)]), bank.Samples(id),
                            Content::VoiceLimitFor(id));
  }
  for (std::string_view name : Content::kMusicNames)
    sound->output_.AddMusic(std::string(name), Content::SynthesizeMusic(name, rate));
  if (sound->device_) sound->output_.AddSink(*sound->device_);
  if (sound->wav_) sound->output_.AddSink(*sound->wav_);
  // This points into the heap object, so moving the unique_ptr below leaves it valid.
  engine::Audio::SetBackend(&sound->output_);
  result.output = std::move(sound);
  return result;
}

SoundOutput::~SoundOutput() {
  // Another SoundOutput may have become the backend since, and must stay.
  if (engine::Audio::Backend() == &output_) engine::Audio::SetBackend(nullptr);
  Finish();
}

bool SoundOutput::Pump(double gameTime) {
  if (output_.Pump(gameTime)) return true;
  if (error_.empty() && wav_) error_ = wav_->Error();
  return false;
}

bool SoundOutput::Finish() {
  if (wav_ && !wav_->Close() && error_.empty()) error_ = wav_->Error();
  return error_.empty();
}

const std::string& SoundOutput::Error() const { return error_; }

}  // namespace Qor::App
