#pragma once
// Every key of the save store, one constant each. The texts are the values' own names, which
// keeps a save readable with any SQLite browser.

#include <array>

namespace Qor::SaveKeys {

inline constexpr const char* kCompletedLevels = "CompletedLevels";
inline constexpr const char* kCurrentStage = "CurrentStage";
inline constexpr const char* kStageSetIndex = "StageSetIndex";
inline constexpr const char* kWinsInSet = "WinsInSet";
inline constexpr const char* kWarriorCount = "WarriorCount";
inline constexpr const char* kArcherCount = "ArcherCount";
inline constexpr const char* kCoins = "Coins";
inline constexpr const char* kWarriorsBought = "WarriorsBought";
inline constexpr const char* kArchersBought = "ArchersBought";
inline constexpr const char* kWarriorLevel = "WarriorLevel";
inline constexpr const char* kArcherLevel = "ArcherLevel";
inline constexpr const char* kTutorialDone = "TutorialDone";
inline constexpr const char* kMonetisationMark = "MonetisationMark";
inline constexpr const char* kMuted = "Muted";  // 1: the player turned the sound off

inline constexpr std::array kAll = {kCompletedLevels, kCurrentStage,   kStageSetIndex, kWinsInSet,   kWarriorCount,
                                    kArcherCount,     kCoins,          kWarriorsBought, kArchersBought, kWarriorLevel,
                                    kArcherLevel,     kTutorialDone,   kMonetisationMark, kMuted};

}  // namespace Qor::SaveKeys
