/*
 * Turns the catalogue into read-only content that scenes share, then builds the game scene from
 * it. MakeGameContent makes the prefabs, looks and level plans and registers which component
 * answers each port; GameSceneRecipe wraps that content in a callable that runs BuildGameScene on
 * the scene it is given. BuildGameScene creates the service objects in a fixed order, fills their
 * fields from the content, and wires buttons and sounds through the parts BuildScreens returns, so
 * the screens must exist before the battle, the shop and the menu are set up.
 */
#include "content/game_scene.h"

#include "content/art.h"
#include "content/content_names.h"
#include "content/purchases.h"
#include "content/screen_layout.h"
#include "content/stage_templates.h"
#include "content/unit_kinds.h"
#include "content/unit_templates.h"
#include "core/scene_services.h"
#include "economy/shop.h"
#include "economy/wallet.h"
#include "level/battle_controller.h"
#include "level/level_counter.h"
#include "level/player_army.h"
#include "level/stage_manager.h"
#include "platform/collider.h"
#include "platform/game_object.h"
#include "platform/nav_agent.h"
#include "platform/render_model.h"
#include "platform/sound_source.h"
#include "screens/main_menu.h"
#include "screens/money_label.h"
#include "screens/sound_toggle.h"
#include "screens/tutorial.h"
#include "startup/startup_gate.h"
#include "units/contact_layers.h"
#include "units/follow_camera.h"

namespace Qor::Content {

namespace engine = qor::engine;
using engine::GameObject;
using engine::Scene;

std::shared_ptr<const GameContent> MakeGameContent(Catalogue catalogue) {
  auto content = std::make_shared<GameContent>();
  // Both lists grow in step, so one index means the same kind in playerUnits, enemyUnits and
  // kUnitKinds.
  for (int kind = 0; kind < static_cast<int>(kUnitKinds.size()); ++kind) {
    content->playerUnits.push_back(MakeUnitPrefab(PlayerTemplate(kind)));
    content->enemyUnits.push_back(MakeUnitPrefab(EnemyTemplate(kind)));
  }
  content->boss = MakeUnitPrefab(BossUnitTemplate());
  content->coinBurst = MakeCoinBurstPrefab();
  for (const StageLook& look : catalogue.looks) content->lookTemplates.push_back(MakeLookTemplates(look));
  for (const LevelEntry& entry : catalogue.levels) {
    LevelPlan level;
    level.stages = entry.stages;
    // The boss name only decides whether there is a boss: any non-empty name gives the one boss
    // prefab, an empty one gives null.
    level.boss = entry.boss.empty() ? nullptr : content->boss;
    level.enemyLevel = entry.enemyLevel;
    level.finalWarriors = entry.finalWarriors;
    level.finalArchers = entry.finalArchers;
    level.rewardWin = entry.rewardWin;
    level.rewardLose = entry.rewardLose;
    content->levels.push_back(std::move(level));
  }
  // Moved last, because the loops above still read the catalogue's looks and levels.
  content->catalogue = std::move(catalogue);
  // The services that answer the lower folders' ports.
  SceneServices::Provide<Battlefield, BattleController>();
  SceneServices::Provide<SceneTimer, BattleController>();
  SceneServices::Provide<ShopArmy, PlayerArmy>();
  SceneServices::Provide<ShopGuide, Tutorial>();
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
  auto& follow = cameraObject.AddComponent<FollowCamera>();
  follow.anchor = &anchor.GetTransform();
  // The stage manager sets the offset for the stage the army stands on when it wakes; the
  // camera starts where the first stage is seen from and looks down the row of stages from
  // behind the army's left, aimed a little short of the front line so the whole army shows.
  cameraObject.GetTransform().SetPosition(FollowCamera::StageOffset(0, FollowCamera::kMenuView));
  // The vector is a direction. Its horizontal part is sqrt(3.75² + 11.5²), about 12.1, against a
  // drop of 12, so the view tilts roughly 45 degrees down and turns about 18 degrees from +z
  // towards +x.
  cameraObject.GetTransform().SetRotation(engine::Quat::LookRotation({3.75f, -12.0f, 11.5f}));
}

}  // namespace

// Fields are assigned after AddComponent returns, so no component can read them in its
// constructor. The content is const here and can serve one scene after another.
void BuildGameScene(Scene& scene, const GameContent& content) {
  // Before any unit joins: the units' contacts are tested only where they can matter.
  ContactLayers::Configure(scene.GetEngine().Triggers());
  // First of all, so that a stored mute holds before anything asks for a sound.
  GameObject& soundObject = scene.CreateObject(SceneObjects::kSound);
  auto& sound = soundObject.AddComponent<SoundToggle>();
  sound.soundOnIcon = Icons::kSound;
  sound.soundOffIcon = Icons::kMuted;
  scene.CreateObject(SceneObjects::kStartup).AddComponent<StartupGate>();
  scene.CreateObject(SceneObjects::kWallet).AddComponent<Wallet>();
  scene.CreateObject(SceneObjects::kLevelCounter).AddComponent<LevelCounter>();
  BuildCamera(scene);

  // The parts are plain pointers into this scene, used for wiring during the build; click
  // handlers, which outlive this call, capture a Ref instead.
  const ScreenParts parts = BuildScreens(scene);
  // The toggle was created before the screens, so its icon and button can be attached only now.
  sound.icon = parts.muteIcon;
  Bind(parts.muteButton, sound, &SoundToggle::ToggleMute);

  GameObject& battleObject = scene.CreateObject(SceneObjects::kBattle);
  auto& battle = battleObject.AddComponent<BattleController>();
  const Art& art = Art::Get();
  battle.skins = {art.deathMaterial, art.characterTextures};
  battle.playerTemplates = content.playerUnits;
  battle.enemyTemplates = content.enemyUnits;
  battle.coinBurst = content.coinBurst;
  battle.clickSound = &battleObject.AddComponent<engine::SoundSource>(Sounds::kClick);
  battle.coinSound = parts.coinSound;
  battle.deathSound = &battleObject.AddComponent<engine::SoundSource>(Sounds::kDeath);

  GameObject& shopObject = scene.CreateObject(SceneObjects::kShop);
  auto& shop = shopObject.AddComponent<Shop>();
  shop.purchases = kPurchases;
  // BuildScreens adds one card per row of kPurchases, in table order, so a card's position here is
  // also its index in shop.purchases.
  for (const ShopCardParts& card : parts.cards) {
    shop.cards.push_back({card.price, card.level, card.adIcon, card.priceBack, card.pulse});
    const engine::Ref<Shop> ref(&shop);
    // Bind takes methods without arguments, so the purchase index is captured by hand. It is read
    // after the push_back: the first card sees size 1 and captures 0, the fourth captures 3.
    card.button->onClick = [ref, purchase = static_cast<int>(shop.cards.size()) - 1] {
      if (Shop* s = ref.Get()) s->Buy(purchase);
    };
  }
  shop.tipLabel = parts.tips;
  shop.affordableColours = parts.affordablePrice;
  shop.unaffordableColours = parts.unaffordablePrice;
  shop.purchaseSound = &shopObject.AddComponent<engine::SoundSource>(Sounds::kCoin);
  // The shop shares the battle object's click source, so the battle has to be set up first.
  shop.clickSound = battle.clickSound;

  GameObject& stagesObject = scene.CreateObject(SceneObjects::kStages);
  stagesObject.AddComponent<engine::NavSurface>().settings = StageBakeSettings();
  auto& stages = stagesObject.AddComponent<StageManager>();
  stages.lookTemplates = content.lookTemplates;
  stages.levels = content.levels;

  // The army gets the same table the unit prefabs were built from, which keeps kind indices equal
  // on both sides.
  scene.CreateObject(SceneObjects::kArmy).AddComponent<PlayerArmy>().kinds = kUnitKinds;

  GameObject& menuObject = scene.CreateObject(SceneObjects::kMenuController);
  auto& menu = menuObject.AddComponent<MainMenu>();
  menu.panel = parts.menu;
  menu.tutorialObject = parts.tutorial;
  menu.startSound = &menuObject.AddComponent<engine::SoundSource>(Sounds::kClick);
  Bind(parts.startButton, menu, &MainMenu::StartBattleButton);
  auto& moneyLabel = menuObject.AddComponent<MoneyLabel>();
  moneyLabel.label = parts.menuMoney;
}

// The lambda holds its own shared_ptr, so the content lives as long as any copy of the recipe,
// even after the caller drops its pointer.
engine::SceneRecipe GameSceneRecipe(std::shared_ptr<const GameContent> content) {
  return [content](Scene& scene) { BuildGameScene(scene, *content); };
}

}  // namespace Qor::Content
