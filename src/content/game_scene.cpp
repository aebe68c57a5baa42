#include "content/game_scene.h"

#include "content/art.h"
#include "content/screen_layout.h"
#include "content/stage_templates.h"
#include "content/unit_templates.h"
#include "economy/upgrade_ui.h"
#include "economy/wallet.h"
#include "level/battle_controller.h"
#include "level/level_counter.h"
#include "level/player_army.h"
#include "level/stages_manager.h"
#include "platform/game_object.h"
#include "platform/nav_agent.h"
#include "platform/render_model.h"
#include "platform/sound_source.h"
#include "screens/menu_ui.h"
#include "startup/startup_gate.h"
#include "units/camera_script.h"

namespace Qor::Content {

namespace engine = qor::engine;
using engine::GameObject;
using engine::Scene;

std::shared_ptr<const GameContent> MakeGameContent(Catalogue catalogue) {
  auto content = std::make_shared<GameContent>();
  content->playerWarrior = MakeUnitPrefab(kPlayerWarrior);
  content->playerArcher = MakeUnitPrefab(kPlayerArcher);
  content->enemyWarrior = MakeUnitPrefab(kEnemyWarrior);
  content->enemyArcher = MakeUnitPrefab(kEnemyArcher);
  content->boss = MakeUnitPrefab(kWarlord);
  content->coinBurst = MakeCoinBurstPrefab();
  for (const StageLook& look : catalogue.looks) content->stageSettings.push_back(MakeStageSetting(look));
  for (const LevelEntry& entry : catalogue.levels) {
    QorStageBuild level;
    level._stageBuildItems = entry.stages;
    level.BossPrefab = entry.boss.empty() ? nullptr : content->boss;
    level.EnemyLevel = entry.enemyLevel;
    level.EnemyFinalWarriors = entry.finalWarriors;
    level.EnemyFinalArchers = entry.finalArchers;
    level.RewardWinMoney = entry.rewardWin;
    level.RewardLoseMoney = entry.rewardLose;
    content->levels.push_back(std::move(level));
  }
  content->catalogue = std::move(catalogue);
  return content;
}

namespace {

// Binds a button to a method of a component, through a reference, so a press after the
// component is gone does nothing.
template <class T>
void Bind(engine::Button* button, T& target, void (T::*method)()) {
  const engine::Ref<T> ref(&target);
  button->onClick = [ref, method] {
    if (T* t = ref.Get()) (t->*method)();
  };
}

void BuildCamera(Scene& scene) {
  GameObject& anchor = scene.CreateObject(SceneObjects::kCameraAnchor);
  GameObject& cameraObject = scene.CreateObject(SceneObjects::kCamera);
  auto& camera = cameraObject.AddComponent<engine::Camera>();
  camera.fovYDegrees = 60;
  auto& follow = cameraObject.AddComponent<QorCameraScript>();
  follow.player = &anchor.GetTransform();
  // The stage manager sets the offset for the stage the army stands on when it wakes; the
  // camera starts where the first stage is seen from and looks down the row of stages from
  // behind the army's left, aimed a little short of the front line so the whole army shows.
  cameraObject.GetTransform().SetPosition({-3.75f, 12.0f, -13.0f});
  cameraObject.GetTransform().SetRotation(engine::Quat::LookRotation({3.75f, -12.0f, 11.5f}));
}

}  // namespace

void BuildGameScene(Scene& scene, const GameContent& content) {
  scene.CreateObject(SceneObjects::kStartup).AddComponent<StartupGate>();
  scene.CreateObject(SceneObjects::kWallet).AddComponent<Wallet>();
  scene.CreateObject(SceneObjects::kLevelCounter).AddComponent<LevelCounter>();
  BuildCamera(scene);

  const ScreenParts parts = BuildScreens(scene);

  GameObject& battleObject = scene.CreateObject(SceneObjects::kBattle);
  auto& battle = battleObject.AddComponent<BattleController>();
  const Art& art = Art::Get();
  battle.DeathMaterial = art.deathMaterial;
  battle.CharacterTextures = art.characterTextures;
  battle.PlayerWarriorPrefab = content.playerWarrior;
  battle.PlayerArcherPrefab = content.playerArcher;
  battle.EnemyWarriorPrefab = content.enemyWarrior;
  battle.EnemyArcherPrefab = content.enemyArcher;
  battle.GoldForDeadPrefab = content.coinBurst;
  battle.ClickAudioSource = &battleObject.AddComponent<engine::SoundSource>("click");

  GameObject& shopObject = scene.CreateObject(SceneObjects::kShop);
  auto& shop = shopObject.AddComponent<QorUpgradeUI>();
  for (int i = 0; i < 4; ++i) {
    shop.upgradePriceDisplayText.emplace_back(parts.prices[i]);
    shop.levelDisplayText.emplace_back(parts.levels[i]);
    shop.adIcons.emplace_back(parts.adIcons[i]);
  }
  shop.maxlevelTipsText = parts.tips;
  shop.upgradeAudioSource = &shopObject.AddComponent<engine::SoundSource>("coin");
  Bind(parts.shopButtons[0], shop, &QorUpgradeUI::BuyWarrior);
  Bind(parts.shopButtons[1], shop, &QorUpgradeUI::BuyArcher);
  Bind(parts.shopButtons[2], shop, &QorUpgradeUI::UpgradeWarriors);
  Bind(parts.shopButtons[3], shop, &QorUpgradeUI::UpgradeArchers);

  GameObject& stagesObject = scene.CreateObject(SceneObjects::kStages);
  stagesObject.AddComponent<engine::NavSurface>().settings = StageBakeSettings();
  auto& stages = stagesObject.AddComponent<QorStagesManager>();
  stages._stageSetting = content.stageSettings;
  stages.levels = content.levels;

  scene.CreateObject(SceneObjects::kArmy).AddComponent<PlayerArmy>();

  GameObject& menuObject = scene.CreateObject(SceneObjects::kMenuController);
  auto& menu = menuObject.AddComponent<QorMenuUI>();
  menu.menuUIWrapper = parts.menu;
  menu.TutorialWrapper = parts.tutorial;
  menu.startAudioSource = &menuObject.AddComponent<engine::SoundSource>("click");
  Bind(parts.startButton, menu, &QorMenuUI::StartBattleButton);
  auto& moneyLabel = menuObject.AddComponent<QorUserDataUI>();
  moneyLabel.moneyDisplayText = parts.menuMoney;
}

engine::SceneRecipe GameSceneRecipe(std::shared_ptr<const GameContent> content) {
  return [content](Scene& scene) { BuildGameScene(scene, *content); };
}

}  // namespace Qor::Content
