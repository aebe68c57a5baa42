#pragma once
// The music the screens ask for by name: the loop under the menu and the one under a battle.
// Content makes a track for each (content/game_music.cpp).

namespace Qor::MusicTracks {

inline constexpr const char* kMenu = "menu";
inline constexpr const char* kBattle = "battle";

}  // namespace Qor::MusicTracks
