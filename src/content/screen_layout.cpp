#include "content/screen_layout.h"

#include <string_view>

#include "content/content_names.h"
#include "content/purchases.h"
#include "content/tutorial_guide.h"
#include "platform/sound_source.h"
#include "screens/result_screen.h"
#include "screens/stage_strip.h"
#include "screens/tutorial.h"

namespace Qor::Content {

namespace engine = qor::engine;
using engine::Color;
using engine::GameObject;
using engine::Scene;
using engine::Transform;
using engine::Vec2;

namespace {

const Color kPanel = Color::Rgb(24, 30, 46, 0.82f);
const Color kCard = Color::Rgb(250, 246, 236);
const Color kInk = Color::Rgb(52, 48, 60);
const Color kGoldText = Color::Rgb(255, 214, 80);
const Color kGreen = Color::Rgb(86, 186, 92);
const Color kBlue = Color::Rgb(76, 140, 232);
const Color kRed = Color::Rgb(214, 84, 70);
constexpr float kCardRowWidth = 520;  // px: four cards at a 130 px pitch
constexpr float kCardGap = 10;        // px between two cards

GameObject& Element(Scene& scene, Transform& parent, const std::string& name, Vec2 at, Vec2 size) {
  GameObject& object = scene.CreateObject(name, &parent);
  object.GetTransform().SetLocalPosition({at.x, at.y, 0});
  object.AddComponent<engine::UiRect>().size = size;
  return object;
}

engine::Image& AddImage(GameObject& object, Color color, engine::ImageShape shape, std::string icon = {}) {
  auto& image = object.AddComponent<engine::Image>();
  image.color = color;
  image.shape = shape;
  image.icon = std::move(icon);
  return image;
}

GameObject& Icon(Scene& scene, Transform& parent, const std::string& name, const std::string& icon, Vec2 at, float size,
                 Color color = {1, 1, 1, 1}) {
  GameObject& object = Element(scene, parent, name, at, {size, size});
  AddImage(object, color, engine::ImageShape::Icon, icon);
  return object;
}

// A full-screen dimmed panel with a title, a reward line and one button.
GameObject& ResultPanel(Scene& scene, Transform& canvas, const char* name, const std::string& title, Color titleColor, bool stars,
                        const char* rewardLabel, engine::Label*& reward, const char* handler, engine::Button*& button) {
  GameObject& panel = Element(scene, canvas, name, {270, 480}, {engine::kCanvasWidth, engine::kCanvasHeight});
  // A light veil: the army cheering (or the enemy's) stays in view above the card.
  AddImage(panel, Color::Rgb(10, 12, 20, 0.3f), engine::ImageShape::Rect);
  GameObject& card = Element(scene, panel.GetTransform(), "Card", {0, 110}, {420, 380});
  AddImage(card, kPanel, engine::ImageShape::RoundedRect);
  if (stars) {
    for (int i = -1; i <= 1; ++i) Icon(scene, card.GetTransform(), "Star", Icons::kStar, {i * 84.0f, -190.0f + (i == 0 ? -16.0f : 0.0f)}, i == 0 ? 92.0f : 72.0f);
  }
  MakeLabel(scene, card.GetTransform(), "Title", title, {0, -110}, 64).color = titleColor;
  Icon(scene, card.GetTransform(), "Coin", Icons::kCoin, {-70, 0}, 56);
  reward = &MakeLabel(scene, card.GetTransform(), rewardLabel, "+0", {30, 0}, 56);
  reward->color = kGoldText;
  button = &MakeButton(scene, card.GetTransform(), handler, "CLAIM", {0, 120}, {240, 76}, kGreen);
  panel.SetActive(false);
  return panel;
}

}  // namespace

engine::Button& MakeButton(Scene& scene, Transform& parent, const std::string& handler, const std::string& caption, Vec2 at,
                           Vec2 size, Color color) {
  GameObject& object = Element(scene, parent, handler, at, size);
  AddImage(object, color, engine::ImageShape::RoundedRect);
  auto& button = object.AddComponent<engine::Button>();
  button.handler = handler;
  if (!caption.empty()) MakeLabel(scene, object.GetTransform(), "Caption", caption, {0, 0}, size.y * 0.42f);
  return button;
}

engine::Label& MakeLabel(Scene& scene, Transform& parent, const std::string& name, const std::string& text, Vec2 at,
                         float pixelHeight, engine::TextAlign align) {
  GameObject& object = Element(scene, parent, name, at, {pixelHeight * 6, pixelHeight * 1.2f});
  auto& label = object.AddComponent<engine::Label>();
  label.text = text;
  label.pixelHeight = pixelHeight;
  label.align = align;
  return label;
}

ScreenParts BuildScreens(Scene& scene) {
  ScreenParts parts;
  GameObject& canvas = scene.CreateObject(Screens::kCanvas);
  Transform& root = canvas.GetTransform();

  // Top bar: level on the left, coins on the right.
  GameObject& bar = Element(scene, root, "TopBar", {270, 52}, {520, 76});
  AddImage(bar, Color::Rgb(24, 30, 46, 0.5f), engine::ImageShape::RoundedRect);
  engine::Label& level = MakeLabel(scene, bar.GetTransform(), Screens::kLevelLabel, "Level 1", {-150, 0}, 40);
  Icon(scene, bar.GetTransform(), "Coin", Icons::kCoin, {110, 0}, 44);
  engine::Label& money = MakeLabel(scene, bar.GetTransform(), Screens::kMoneyLabel, "0", {200, 0}, 40);
  money.color = kGoldText;

  // The strip lays its icons out in a row.
  GameObject& strip = Element(scene, root, Screens::kStrip, {270, 118}, {360, 22});
  strip.AddComponent<engine::RowLayout>().spacing = 10;
  auto& stripUi = strip.AddComponent<StageStrip>();
  stripUi.iconParent = &strip.GetTransform();
  stripUi.passedColour = Color::Rgb(250, 196, 60);
  stripUi.currentColour = Color::Rgb(255, 255, 255);
  stripUi.iconTemplate = std::make_shared<engine::Prefab>(engine::Prefab{"StageIcon", [](Scene& s) -> GameObject& {
    GameObject& icon = s.CreateObject("StageIcon");
    icon.AddComponent<engine::UiRect>().size = {44, 18};
    AddImage(icon, Color::Rgb(90, 96, 112), engine::ImageShape::RoundedRect);
    return icon;
  }});

  // The menu: the shop's cards over the start button.
  GameObject& menu = Element(scene, root, Screens::kMenu, {270, 480}, {engine::kCanvasWidth, engine::kCanvasHeight});
  parts.menu = &menu;
  Transform& menuRoot = menu.GetTransform();
  GameObject& coins = Element(scene, menuRoot, "MenuCoins", {0, -300}, {220, 64});
  AddImage(coins, kPanel, engine::ImageShape::RoundedRect);
  Icon(scene, coins.GetTransform(), "Coin", Icons::kCoin, {-60, 0}, 40);
  parts.menuMoney = &MakeLabel(scene, coins.GetTransform(), Screens::kMenuMoneyLabel, "0", {20, 0}, 36);
  parts.menuMoney->color = kGoldText;

  // The cards share the width four cards of 120 px with 10 px gaps take, left to right.
  const int cardCount = static_cast<int>(kPurchases.size());
  const float pitch = kCardRowWidth / static_cast<float>(cardCount);
  for (int i = 0; i < cardCount; ++i) {
    const Purchase& purchase = kPurchases[i];
    const Vec2 at{pitch * (static_cast<float>(i) - static_cast<float>(cardCount - 1) / 2), 220};
    engine::Button& card = MakeButton(scene, menuRoot, purchase.handler, "", at, {pitch - kCardGap, 170}, kCard);
    Transform& cardRoot = card.Object().GetTransform();
    MakeLabel(scene, cardRoot, "Title", purchase.title, {0, -64}, 22).color = kInk;
    Icon(scene, cardRoot, "Picture", purchase.icon, {-22, -14}, 50, purchase.grant == Grant::Unit ? kBlue : kRed);
    engine::Label& levelLabel = MakeLabel(scene, cardRoot, "Level", "1", {32, -14}, 28);
    levelLabel.color = kInk;
    GameObject& priceRow = Element(scene, cardRoot, "Price", {0, 50}, {104, 44});
    AddImage(priceRow, kGreen, engine::ImageShape::RoundedRect);
    engine::Label& price = MakeLabel(scene, priceRow.GetTransform(), "PriceLabel", "0", {10, 0}, 26);
    Icon(scene, price.Object().GetTransform(), "Coin", Icons::kCoin, {-38, 0}, 24);
    GameObject& ad = Icon(scene, cardRoot, "AdIcon", Icons::kVideo, {0, 50}, 44, kGoldText);
    ad.SetActive(false);
    parts.cards.push_back({&card, &price, &levelLabel, &ad});
  }
  parts.startButton = &MakeButton(scene, menuRoot, kStartHandler, "FIGHT", {0, 380}, {300, 96}, kRed);

  // The tips line sits above the shop; the shop shows and hides it.
  parts.tips = &MakeLabel(scene, root, Screens::kTips, "", {270, 590}, 32);
  parts.tips->color = Color::Rgb(255, 240, 200);

  // The result screen's panels come last of the screens, so they cover the menu.
  auto& gameUi = canvas.AddComponent<ResultScreen>();
  gameUi.levelLabel = &level;
  gameUi.moneyLabel = &money;
  engine::Label* winReward = nullptr;
  engine::Label* loseReward = nullptr;
  parts.victory = &ResultPanel(scene, root, Screens::kVictory, "VICTORY", kGoldText, true, Screens::kWinRewardLabel, winReward,
                               "WinButton", parts.winButton);
  parts.defeat = &ResultPanel(scene, root, Screens::kDefeat, "DEFEAT", kRed, false, Screens::kLoseRewardLabel, loseReward,
                              "LoseButton", parts.loseButton);
  gameUi.victoryPanel = parts.victory;
  gameUi.defeatPanel = parts.defeat;
  gameUi.winRewardLabel = winReward;
  gameUi.loseRewardLabel = loseReward;
  parts.coinSound = &canvas.AddComponent<engine::SoundSource>(Sounds::kCoin);
  gameUi.victorySound = &canvas.AddComponent<engine::SoundSource>(Sounds::kVictory);
  gameUi.defeatSound = &canvas.AddComponent<engine::SoundSource>(Sounds::kDefeat);
  const engine::Ref<ResultScreen> ui(&gameUi);
  parts.winButton->onClick = [ui] { if (ResultScreen* g = ui.Get()) g->WinButton(); };
  parts.loseButton->onClick = [ui] { if (ResultScreen* g = ui.Get()) g->LoseButton(); };

  // The mute button, under the top bar's right end; made after the panels so that it takes a
  // press over their veil too.
  parts.muteButton = &MakeButton(scene, root, Screens::kMuteHandler, "", {500, 126}, {52, 52}, kPanel);
  parts.muteIcon = &AddImage(Element(scene, parts.muteButton->Object().GetTransform(), "Icon", {0, 0}, {40, 40}), {1, 1, 1, 1},
                             engine::ImageShape::Icon, Icons::kSound);

  // The tutorial: a pointing hand over the control to press next, step by step as the guide's
  // table has it.
  GameObject& tutorial = scene.CreateObject(Screens::kTutorial, &root);
  parts.tutorial = &tutorial;
  // The pointer object sits on the target; its hand hangs below it so the fingertip touches the
  // target's centre and the caption stays readable.
  GameObject& pointer = Element(scene, tutorial.GetTransform(), Screens::kPointer, {270, 930}, {0, 0});
  Icon(scene, pointer.GetTransform(), "Hand", Icons::kHand, {14, 38}, 72);
  auto& guide = tutorial.AddComponent<Tutorial>();
  guide.pointer = &pointer;
  for (const ShopCardParts& card : parts.cards) guide.cards.emplace_back(card.button);
  for (const TutorialStepRow& row : kTutorialSteps) {
    Tutorial::StepView& view = guide.steps.emplace_back();
    if (row.pointerTarget) {
      const int card = PurchaseIndex(row.pointerTarget);
      engine::Button* target = card >= 0 ? parts.cards[card].button : parts.startButton;
      view.pointerTarget = &target->Object().GetTransform();
    }
    for (size_t i = 0; i < parts.cards.size(); ++i) {
      const Purchase& purchase = kPurchases[i];
      const bool locked = row.locks == CardLocks::All ||
                          (row.locks == CardLocks::AllButOne && std::string_view(purchase.handler) != row.openCard) ||
                          (row.locks == CardLocks::UnitCards && purchase.grant == Grant::Unit);
      if (locked) view.locked.emplace_back(parts.cards[i].button);
    }
  }
  return parts;
}

}  // namespace Qor::Content
