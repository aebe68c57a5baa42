#pragma once
// The names content gives to what others make of it: the pictures the screens show (painted by
// the app), the particle effects (drawn by the app's renderer) and the sounds (game_sounds.h).
// Rows and templates name them; the content check refuses a name that is not listed here.

#include <algorithm>
#include <array>
#include <string_view>

namespace Qor::Content {

namespace Icons {
inline constexpr const char* kCoin = "coin";
inline constexpr const char* kStar = "star";
inline constexpr const char* kVideo = "video";
inline constexpr const char* kHand = "hand";
inline constexpr const char* kSound = "sound";  // the mute button, sound on and off
inline constexpr const char* kMuted = "muted";
}  // namespace Icons
// Every picture there is; cards name theirs in the purchase table.
inline constexpr std::array<std::string_view, 10> kIconNames = {Icons::kCoin, Icons::kStar,  Icons::kVideo, Icons::kHand,
                                                                Icons::kSound, Icons::kMuted, "sword",       "sword-up",
                                                                "bow",         "bow-up"};

namespace Particles {
inline constexpr const char* kArrow = "arrow";  // a shot flying to its target
inline constexpr const char* kCoins = "coins";  // the coins a fallen enemy leaves
}  // namespace Particles
inline constexpr std::array<std::string_view, 2> kParticleKinds = {Particles::kArrow, Particles::kCoins};

namespace Sounds {
inline constexpr const char* kClick = "click";
inline constexpr const char* kCoin = "coin";
inline constexpr const char* kDeath = "death";
inline constexpr const char* kVictory = "victory";
inline constexpr const char* kDefeat = "defeat";
}  // namespace Sounds

template <size_t N>
constexpr bool Listed(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace Qor::Content
