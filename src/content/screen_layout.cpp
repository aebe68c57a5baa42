#include "content/screen_layout.h"

#include <string_view>

#include "content/content_names.h"
#include "content/purchases.h"
#include "content/tutorial_guide.h"
#include "platform/pulse.h"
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
const Color kSolidPanel = Color::Rgb(30, 36, 54);
const Color kCard = Color::Rgb(250, 246, 236);
const Color kInk = Color::Rgb(52, 48, 60);
const Color kGoldText = Color::Rgb(255, 214, 80);
const Color kGreen = Color::Rgb(86, 186, 92);
const Color kBlue = Color::Rgb(76, 140, 232);
const Color kRed = Color::Rgb(214, 84, 70);
const Color kBar = Color::Rgb(28, 34, 52);
const Color kGoldEdge = Color::Rgb(250, 196, 60);
const Color kCaptionInk = Color::Rgb(128, 122, 134);
constexpr float kTopBarHeight = 96;    // px, from the top edge
constexpr float kCardRowWidth = 520;   // px: four cards at a 130 px pitch
constexpr float kCardGap = 10;         // px between two cards
constexpr float kCardsY = 705;         // px, the cards' centre on the canvas
constexpr float kShopPanelY = 212;     // px below the canvas centre: the panel's centre
constexpr float kShopPanelHeight = 216;  // px: its header and the cards
constexpr float kHeaderY = -kShopPanelHeight / 2 + 19;  // px from the panel's centre: its header row
constexpr float kCaptionLeft = -110;   // px from the panel's centre: the room the tutorial's line has
constexpr float kLevelLeft = 16;       // px right of a card's centre: where the count starts
constexpr float kPriceLeft = -16;      // px right of the pill's centre: where the price starts
constexpr float kPriceCoinX = -34;     // px right of the pill's centre: the coin's centre
constexpr float kHandSize = 72;        // px
// The hand's centre from the pointer's target (px): the fingertip lands above and right of the
// target's centre, so the hand keeps clear of the price pill at the card's foot.
constexpr Vec2 kHandOffset{30, -12};
constexpr const char* kCountCaption = "x";
constexpr const char* kLevelCaption = "Lv";

// The centre of a label whose text starts at `left` and may run `width` px.
constexpr float LabelCentre(float left, float width) { return left + width / 2; }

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

// Gives a label a rect that starts (Left) or ends (Right) at `edge` and is `width` px wide.
void FitRect(engine::Label& label, Vec2 edge, float width, engine::TextAlign align) {
  const float centre = align == engine::TextAlign::Right ? edge.x - width / 2 : LabelCentre(edge.x, width);
  label.Object().GetTransform().SetLocalPosition({centre, edge.y, 0});
  label.Object().GetComponent<engine::UiRect>()->size.x = width;
}

engine::Label& LeftLabel(Scene& scene, Transform& parent, const std::string& name, const std::string& text, Vec2 left,
                         float pixelHeight, float width) {
  engine::Label& label = MakeLabel(scene, parent, name, text, left, pixelHeight, engine::TextAlign::Left);
  FitRect(label, left, width, engine::TextAlign::Left);
  return label;
}

// What sets a result panel apart: its title, its button and whether it shows stars or advice.
struct ResultPanelLook {
  const char* name;
  const char* title;
  Color titleColor;
  const char* rewardLabel;
  const char* handler;
  const char* caption;
  Color buttonColor;
  bool stars;
  bool advice;
};

struct ResultPanelParts {
  GameObject* panel = nullptr;
  engine::Label* reward = nullptr;
  engine::Label* advice = nullptr;
  engine::Button* button = nullptr;
  std::vector<engine::Image*> stars;
};

// Entrances of a result panel, drawn only (the button takes a press from the first frame): the
// card grows in, then the stars land one by one while the reward counts up.
constexpr float kCardIntroSeconds = 0.35f;
constexpr float kFirstStarAt = 0.3f, kStarPitchSeconds = 0.22f, kStarIntroSeconds = 0.3f;
constexpr float kRewardCountAt = 0.3f, kRewardCountSeconds = 0.7f;

engine::UiIntro& Intro(GameObject& object, float delay, float seconds, float fromScale, bool fade = true, bool countUp = false) {
  auto& intro = object.AddComponent<engine::UiIntro>();
  intro.delay = delay;
  intro.seconds = seconds;
  intro.fromScale = fromScale;
  intro.fade = fade;
  intro.countUp = countUp;
  return intro;
}

// A solid card in the lower part of the screen, so the army cheering (or the enemy's) stays in
// view above it, clear of the banner the panel brings up.
ResultPanelParts ResultPanel(Scene& scene, Transform& canvas, const ResultPanelLook& look) {
  ResultPanelParts parts;
  GameObject& panel = Element(scene, canvas, look.name, {270, 480}, {engine::kCanvasWidth, engine::kCanvasHeight});
  parts.panel = &panel;
  GameObject& card = Element(scene, panel.GetTransform(), "Card", {0, 178}, {440, 330});
  AddImage(card, kSolidPanel, engine::ImageShape::RoundedRect);
  Intro(card, 0, kCardIntroSeconds, 0.55f);
  if (look.stars) {
    for (int i = -1; i <= 1; ++i) {
      GameObject& star = Icon(scene, card.GetTransform(), "Star", Icons::kStar, {i * 84.0f, -165.0f + (i == 0 ? -16.0f : 0.0f)},
                              i == 0 ? 92.0f : 72.0f);
      Intro(star, kFirstStarAt + static_cast<float>(i + 1) * kStarPitchSeconds, kStarIntroSeconds, 0.2f);
      parts.stars.push_back(star.GetComponent<engine::Image>());
    }
  }
  MakeLabel(scene, card.GetTransform(), "Title", look.title, {0, look.stars ? -78.0f : -100.0f}, 60).color = look.titleColor;
  const float rewardY = look.advice ? -28.0f : -4.0f;
  Icon(scene, card.GetTransform(), "Coin", Icons::kCoin, {-70, rewardY}, 52);
  parts.reward = &MakeLabel(scene, card.GetTransform(), look.rewardLabel, "+0", {30, rewardY}, 52);
  parts.reward->color = kGoldText;
  Intro(parts.reward->Object(), kRewardCountAt, kRewardCountSeconds, 1, false, true);
  if (look.advice) {
    parts.advice = &MakeLabel(scene, card.GetTransform(), Screens::kDefeatAdvice, "", {0, 36}, 26);
    parts.advice->color = Color::Rgb(255, 240, 200);
  }
  parts.button = &MakeButton(scene, card.GetTransform(), look.handler, look.caption, {0, 110}, {240, 76}, look.buttonColor);
  panel.SetActive(false);
  return parts;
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

  // Top bar: level on the left, coins on the right, on a solid band across the whole width so
  // nothing of the field (the next stage's enemies, a flag pole, a rock) shows through it.
  GameObject& bar = Element(scene, root, "TopBar", {engine::kCanvasWidth / 2, kTopBarHeight / 2},
                            {engine::kCanvasWidth, kTopBarHeight});
  AddImage(bar, kBar, engine::ImageShape::Rect);
  GameObject& barEdge = Element(scene, bar.GetTransform(), "Edge", {0, kTopBarHeight / 2 - 2}, {engine::kCanvasWidth, 4});
  AddImage(barEdge, kGoldEdge, engine::ImageShape::Rect);
  engine::Label& level = MakeLabel(scene, bar.GetTransform(), Screens::kLevelLabel, "Level 1", {-150, 2}, 40);
  Icon(scene, bar.GetTransform(), "Coin", Icons::kCoin, {110, 2}, 44);
  engine::Label& money = MakeLabel(scene, bar.GetTransform(), Screens::kMoneyLabel, "0", {200, 2}, 40);
  money.color = kGoldText;

  // The strip lays its icons out in a row.
  GameObject& strip = Element(scene, root, Screens::kStrip, {270, kTopBarHeight + 22}, {360, 22});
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
  // The shop's panel: the coins to spend on its header, the cards below.
  GameObject& shopPanel = Element(scene, menuRoot, "ShopPanel", {0, kShopPanelY}, {kCardRowWidth + 12, kShopPanelHeight});
  AddImage(shopPanel, kPanel, engine::ImageShape::RoundedRect);
  Transform& shopRoot = shopPanel.GetTransform();
  Icon(scene, shopRoot, "Coin", Icons::kCoin, {-kCardRowWidth / 2 + 24, kHeaderY}, 32);
  parts.menuMoney = &LeftLabel(scene, shopRoot, Screens::kMenuMoneyLabel, "0", {-kCardRowWidth / 2 + 48, kHeaderY}, 30,
                                kCaptionLeft + kCardRowWidth / 2 - 48);
  parts.menuMoney->color = kGoldText;

  // The cards share the width four cards of 120 px with 10 px gaps take, left to right.
  const int cardCount = static_cast<int>(kPurchases.size());
  const float pitch = kCardRowWidth / static_cast<float>(cardCount);
  for (int i = 0; i < cardCount; ++i) {
    const Purchase& purchase = kPurchases[i];
    const Vec2 at{pitch * (static_cast<float>(i) - static_cast<float>(cardCount - 1) / 2), kCardsY - (engine::kCanvasHeight / 2 + kShopPanelY)};
    engine::Button& card = MakeButton(scene, shopRoot, purchase.handler, "", at, {pitch - kCardGap, 170}, kCard);
    Transform& cardRoot = card.Object().GetTransform();
    MakeLabel(scene, cardRoot, "Title", purchase.title, {0, -64}, 22).color = kInk;
    Icon(scene, cardRoot, "Picture", purchase.icon, {-30, -14}, 46, purchase.grant == Grant::Unit ? kBlue : kRed);
    // The count or level stays a plain number; what it counts is told by a caption beside it.
    const bool unit = purchase.grant == Grant::Unit;
    engine::Label& caption = MakeLabel(scene, cardRoot, "LevelCaption", unit ? kCountCaption : kLevelCaption, {0, 0}, 18,
                                       engine::TextAlign::Right);
    FitRect(caption, {kLevelLeft - 3, -14 + 3}, 26, engine::TextAlign::Right);
    caption.color = kCaptionInk;
    engine::Label& levelLabel = LeftLabel(scene, cardRoot, "Level", "1", {kLevelLeft, -14}, 28, 60 - kLevelLeft);
    levelLabel.color = kInk;
    GameObject& priceRow = Element(scene, cardRoot, "Price", {0, 50}, {104, 44});
    engine::Image& priceBack = AddImage(priceRow, kGreen, engine::ImageShape::RoundedRect);
    auto& pulse = priceRow.AddComponent<engine::Pulse>();
    // The coin keeps its own place at the pill's left and the price starts after a gap, so no
    // number of digits makes them touch.
    engine::Label& price = LeftLabel(scene, priceRow.GetTransform(), "PriceLabel", "0", {kPriceLeft, 0}, 26, 104 / 2 - kPriceLeft);
    Icon(scene, price.Object().GetTransform(), "Coin", Icons::kCoin, {kPriceCoinX - LabelCentre(kPriceLeft, 104 / 2 - kPriceLeft), 0}, 24);
    GameObject& ad = Icon(scene, cardRoot, "AdIcon", Icons::kVideo, {0, 50}, 44, kGoldText);
    ad.SetActive(false);
    parts.cards.push_back({&card, &price, &levelLabel, &ad, &priceBack, &pulse});
  }
  parts.affordablePrice = {kGreen, Color::Rgb(255, 255, 255)};
  parts.unaffordablePrice = {Color::Rgb(168, 166, 172), Color::Rgb(236, 234, 238)};
  parts.startButton = &MakeButton(scene, menuRoot, kStartHandler, "FIGHT", {0, 380}, {300, 96}, kRed);

  // The tips line sits above the shop; the shop shows and hides it.
  parts.tips = &MakeLabel(scene, root, Screens::kTips, "", {270, engine::kCanvasHeight / 2 + kShopPanelY - kShopPanelHeight / 2 - 26}, 32);
  parts.tips->color = Color::Rgb(255, 240, 200);

  // The result screen's panels come last of the screens, so they cover the menu.
  auto& gameUi = canvas.AddComponent<ResultScreen>();
  gameUi.levelLabel = &level;
  gameUi.moneyLabel = &money;
  const ResultPanelParts victory = ResultPanel(scene, root, {Screens::kVictory, "VICTORY", kGoldText, Screens::kWinRewardLabel,
                                                             "WinButton", "CLAIM", kGreen, true, false});
  const ResultPanelParts defeat = ResultPanel(scene, root, {Screens::kDefeat, "DEFEAT", kRed, Screens::kLoseRewardLabel,
                                                            "LoseButton", "RETRY", kBlue, false, true});
  parts.victory = victory.panel;
  parts.defeat = defeat.panel;
  parts.winButton = victory.button;
  parts.loseButton = defeat.button;
  gameUi.victoryPanel = parts.victory;
  gameUi.defeatPanel = parts.defeat;
  gameUi.winRewardLabel = victory.reward;
  gameUi.loseRewardLabel = defeat.reward;
  gameUi.defeatAdvice = defeat.advice;
  for (engine::Image* star : victory.stars) gameUi.stars.emplace_back(star);
  gameUi.earnedStar = Color{1, 1, 1, 1};  // the star icon's own gold
  gameUi.missingStar = Color::Rgb(70, 74, 92);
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
  // The pointer object sits on the target; its hand is drawn off to the right with the fingertip
  // above the target's centre, so a card's price at its foot stays in view.
  GameObject& pointer = Element(scene, tutorial.GetTransform(), Screens::kPointer, {270, 930}, {0, 0});
  Icon(scene, pointer.GetTransform(), "Hand", Icons::kHand, {kHandOffset.x, kHandOffset.y}, kHandSize);
  // The step's one line, on the shop panel's header beside the coins: every step points at the
  // menu, so the line hides with it in a battle, and it covers none of the army standing above.
  GameObject& captionRow = Element(scene, shopRoot, Screens::kTutorialCaption, {0, kHeaderY}, {kCardRowWidth, 30});
  engine::Label& captionText = LeftLabel(scene, captionRow.GetTransform(), "Text", "", {kCaptionLeft, 0}, 22,
                                         kCardRowWidth / 2 - 8 - kCaptionLeft);
  captionText.align = engine::TextAlign::Right;
  captionText.color = Color::Rgb(255, 255, 255);
  captionRow.SetActive(false);
  auto& guide = tutorial.AddComponent<Tutorial>();
  guide.pointer = &pointer;
  guide.captionPanel = &captionRow;
  guide.caption = &captionText;
  for (const ShopCardParts& card : parts.cards) guide.cards.emplace_back(card.button);
  for (const TutorialStepRow& row : kTutorialSteps) {
    Tutorial::StepView& view = guide.steps.emplace_back();
    if (row.caption) view.caption = row.caption;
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
