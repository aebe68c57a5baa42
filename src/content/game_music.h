#pragma once
// The game's music: a short cheerful loop for the menu and a driving one for battle, written as
// step scores for the engine's loop synthesizer and rendered at start-up like the sound effects.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/music_tracks.h"
#include "platform/music_synth.h"

namespace Qor::Content {

inline constexpr std::array<std::string_view, 2> kMusicNames = {MusicTracks::kMenu, MusicTracks::kBattle};

// The score of a named track; one without parts for a name that is none.
qor::engine::LoopScore MusicScore(std::string_view name);
std::vector<int16_t> SynthesizeMusic(std::string_view name, int sampleRate);

}  // namespace Qor::Content
