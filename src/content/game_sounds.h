#pragma once
// The game's sound effects: the names sound sources play them by, and the recipe of each, made
// into samples by the engine's synthesizer when there is a device to hear them.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/sound_bank.h"

namespace Qor::Content {

inline constexpr std::array<std::string_view, 6> kSoundNames = {"click", "hit", "bow", "coin", "victory", "defeat"};

// The sound's index in kSoundNames and in SoundRecipes(), or nothing for a name no sound has.
std::optional<int> FindSound(std::string_view name);
std::vector<qor::engine::SoundRecipe> SoundRecipes();

}  // namespace Qor::Content
