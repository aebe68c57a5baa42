#pragma once
// The game scene: every scene service and view object, created in the order the game relies on.
//
//   StartupGate (kept across loads), Wallet, LevelCounter, the main camera with its follow
//   script and anchor, the screens (result screen, strip, menu visuals, tutorial), the battle
//   controller with the unit templates, the upgrade shop, the stage manager with the navigation
//   surface, the player army, the menu controller and its coin label.
//
// The wallet comes before everything that listens to it; the level counter before the stage
// manager; the camera, the strip and the result screen exist when the stage manager wakes; the
// army after the stage manager (it stands on the stage the manager laid out); the menu after
// the tutorial it may remove.

#include <memory>
#include <vector>

#include "content/catalogue.h"
#include "level/level_plan.h"
#include "platform/engine.h"
#include "platform/scene.h"

namespace Qor::Content {

// Everything the recipe copies into each new scene; built once per process from the catalogue.
struct GameContent {
  Catalogue catalogue;
  std::vector<LookTemplates> lookTemplates;  // one per look
  std::vector<LevelPlan> levels;
  std::vector<qor::engine::PrefabRef> playerUnits, enemyUnits;  // by kind
  qor::engine::PrefabRef boss, coinBurst;
};

std::shared_ptr<const GameContent> MakeGameContent(Catalogue catalogue);

// Object names of the scene's services, in creation order.
namespace SceneObjects {
inline constexpr const char* kStartup = "Startup";
inline constexpr const char* kWallet = "Wallet";
inline constexpr const char* kLevelCounter = "LevelCounter";
inline constexpr const char* kCamera = "MainCamera";
inline constexpr const char* kCameraAnchor = "CameraAnchor";
inline constexpr const char* kBattle = "BattleController";
inline constexpr const char* kShop = "Shop";
inline constexpr const char* kStages = "StageManager";
inline constexpr const char* kArmy = "PlayerArmy";
inline constexpr const char* kMenuController = "MenuController";
inline constexpr const char* kSound = "Sound";
}  // namespace SceneObjects

void BuildGameScene(qor::engine::Scene& scene, const GameContent& content);
qor::engine::SceneRecipe GameSceneRecipe(std::shared_ptr<const GameContent> content);

}  // namespace Qor::Content
