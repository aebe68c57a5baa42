#pragma once
// The game's sound effects: the names sound sources play them by, the recipe of each, made into
// samples by the engine's synthesizer when something listens, and how many of each the mixer
// lets ring at once.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/sound_bank.h"
#include "platform/voice_limit.h"

namespace Qor::Content {

inline constexpr std::array<std::string_view, 7> kSoundNames = {"click", "hit", "bow", "coin", "victory", "defeat", "death"};

// The sound's index in kSoundNames and in SoundRecipes(), or nothing for a name no sound has.
std::optional<int> FindSound(std::string_view name);
std::vector<qor::engine::SoundRecipe> SoundRecipes();
// How many of the sound (its index) may ring at once, and which gives way: a pile of coins keeps
// the newest, a crowd of strikes the loudest.
qor::engine::VoiceLimit VoiceLimitFor(int sound);

}  // namespace Qor::Content
