#pragma once
// The authored level catalogue and stage looks, read from data/levels.json and checked against
// everything the game relies on, the playability of every stage look included. A file that breaks
// a rule is refused whole and stops the start with a message that names the file, the level or
// look, the item and the field ("<file>: level 3: field 'final': ...", "<file>: look 1 (desert)
// obstacles[0]: field 'w': ..."), or the line and column of a syntax error.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "economy/purchase.h"
#include "level/level_plan.h"
#include "level/look_rotation.h"
#include "platform/math.h"
#include "platform/verdict_memo.h"

namespace Qor::Content {

struct ObstaclePlacement {
  float x = 0, z = 0;           // metres, stage space
  float w = 1, d = 1, h = 1;    // metres: width (x), depth (z), height
};

struct PropPlacement {
  std::string kind;  // one of the art's prop kinds: tree, pine, rock, bush, cactus, banner
  float x = 0, z = 0;
};

struct StageLook {
  std::string name;
  qor::engine::Color ground, edge, obstacle;
  std::vector<ObstaclePlacement> obstacles;
  std::vector<PropPlacement> props;       // ordinary stages
  std::vector<PropPlacement> finalProps;  // the final stage
  int32_t enemyPoints = 0;           // spawn points of an ordinary stage
  int32_t finalEnemyPoints = 0;      // spawn points of the final stage
  int32_t playerPlaces = 0;
  bool bossPoint = false;
};

struct LevelEntry {
  std::vector<StagePlan> stages;
  int32_t finalWarriors = 0, finalArchers = 0;
  std::string boss;  // template name, empty for none
  int32_t enemyLevel = 0;
  int32_t rewardWin = 0, rewardLose = 0;
};

struct Catalogue {
  std::vector<StageLook> looks;
  std::vector<LevelEntry> levels;
  int32_t LargestOrdinaryGroup() const;
  int32_t LargestFinalGroup() const;  // warriors and archers; a boss has its own point
};

struct CatalogueResult {
  bool ok = false;
  std::string error;  // "<file>: level 3: field 'final': ..." when not ok
  std::vector<std::string> warnings;  // what a good file holds that the game never uses
  // Whether the looks were baked and walked this time; false when the memo vouched that these
  // very bytes passed with this build before (or when an earlier fault stopped the load).
  bool looksWalked = false;
  Catalogue catalogue;
};

// What the game relies on.
inline constexpr int32_t kMinLevels = 18;                   // won campaigns replay levels 18 and up
inline constexpr int32_t kMinLooks = LookRotation::kLooks;  // the rotation shows these; more are never shown
inline constexpr int32_t kLargestArmy = kArmyCap;           // player places every stage needs
inline constexpr const char* kBossTemplateName = "warlord";

// Bounds of what a file may ask for, so that a mistyped file is refused instead of building a
// level no machine can hold. The file itself holds at most qor::engine::kMaxDataFileBytes.
inline constexpr int32_t kMaxOrdinaryStages = 63;    // per level; a level may have none
inline constexpr int32_t kMaxGroup = 1000;           // warriors, or archers, of one stage
inline constexpr int32_t kMaxPoints = 1000;          // spawn points or player places of one stage
inline constexpr int32_t kMaxAmount = 1'000'000'000;  // enemy level, rewards
inline constexpr float kMaxCoordinateMetres = 1000.0f;  // positions in stage space, either way
inline constexpr float kMaxSizeMetres = 100.0f;         // obstacle sizes, more than 0
inline constexpr float kMaxColourChannel = 1.0f;        // colour channels, 0 up to this

// The playability check bakes every look, the bulk of a start's work; `memo` spares it for bytes
// that passed it before with this build, and remembers bytes that pass it now.
CatalogueResult ParseCatalogue(const std::string& text, const std::string& sourceName,
                               const qor::engine::VerdictMemo& memo = {});
// Reads the file; its warnings go to stderr.
CatalogueResult LoadCatalogue(const std::string& path, const qor::engine::VerdictMemo& memo = {});
// Where the commands remember a catalogue that passed (the user's cache folder; empty where none).
std::filesystem::path DefaultCatalogueCheckMemo();
// Where the commands keep navigation bakes between runs (the user's cache folder; empty where none).
std::filesystem::path DefaultNavBakeStore();
// data/levels.json beside the build, or where QOR_DATA_DIR points.
std::string DataPath(const std::string& file);

}  // namespace Qor::Content
