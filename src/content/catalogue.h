#pragma once
// The authored level catalogue and stage looks, read from data/levels.json and checked against
// everything the game relies on. A file that breaks a rule stops the start with a message that
// names the file, the level or look, and the field.

#include <cstdint>
#include <string>
#include <vector>

#include "economy/purchase.h"
#include "level/level_plan.h"
#include "level/look_rotation.h"
#include "platform/math.h"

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
  Catalogue catalogue;
};

inline constexpr int32_t kMinLevels = 18;
inline constexpr int32_t kMinLooks = LookRotation::kLooks;  // the rotation shows these; more are never shown
inline constexpr int32_t kLargestArmy = kArmyCap;  // every look has a place for each unit
inline constexpr const char* kBossTemplateName = "warlord";
// Bounds of what a look may ask for, so that a mistyped file is refused instead of building a
// level no machine can hold.
inline constexpr int32_t kMaxPoints = 1000;           // spawn points or player places of one stage
inline constexpr float kMaxPlacementMetres = 100.0f;  // positions and sizes in stage space, either way

CatalogueResult ParseCatalogue(const std::string& text, const std::string& sourceName);
// Reads the file; its warnings go to stderr.
CatalogueResult LoadCatalogue(const std::string& path);
// data/levels.json beside the build, or where QOR_DATA_DIR points.
std::string DataPath(const std::string& file);

}  // namespace Qor::Content
