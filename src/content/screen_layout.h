#pragma once
// The screens of the game scene, laid out on the portrait 540 x 960 canvas (pixels, y down):
// the top bar with the level and the coins, the stage strip, the menu with the shop and the start
// button, the tips line, the victory and defeat panels and the tutorial pointer.
//
// Building is split in two because the game relies on an order: the result screen and the strip
// must exist before the stage manager wakes, while the menu, the coin label and the tutorial come
// after the army and the shop they drive.

#include <string>
#include <vector>

#include "economy/card_look.h"
#include "platform/game_object.h"
#include "platform/pulse.h"
#include "platform/scene.h"
#include "platform/sound_source.h"
#include "platform/ui.h"

namespace Qor::Content {

// Object names that tools and tests find panels and labels by.
namespace Screens {
inline constexpr const char* kCanvas = "Canvas";
inline constexpr const char* kMenu = "Menu";
inline constexpr const char* kVictory = "Victory";
inline constexpr const char* kDefeat = "Defeat";
inline constexpr const char* kStrip = "StageStrip";
inline constexpr const char* kTutorial = "Tutorial";
inline constexpr const char* kPointer = "TutorialPointer";
inline constexpr const char* kTutorialCaption = "TutorialCaption";
inline constexpr const char* kTips = "Tips";
inline constexpr const char* kLevelLabel = "LevelLabel";
inline constexpr const char* kMoneyLabel = "MoneyLabel";
inline constexpr const char* kMenuMoneyLabel = "MenuMoneyLabel";
inline constexpr const char* kWinRewardLabel = "WinRewardLabel";
inline constexpr const char* kLoseRewardLabel = "LoseRewardLabel";
inline constexpr const char* kMuteHandler = "ToggleMute";
inline constexpr const char* kDefeatAdvice = "DefeatAdvice";
}  // namespace Screens

// A labelled button: a rounded image, the Button and a centred caption child.
qor::engine::Button& MakeButton(qor::engine::Scene& scene, qor::engine::Transform& parent, const std::string& handler,
                                const std::string& caption, qor::engine::Vec2 at, qor::engine::Vec2 size,
                                qor::engine::Color color);
qor::engine::Label& MakeLabel(qor::engine::Scene& scene, qor::engine::Transform& parent, const std::string& name,
                              const std::string& text, qor::engine::Vec2 at, float pixelHeight,
                              qor::engine::TextAlign align = qor::engine::TextAlign::Center);

// One shop card, laid out for its purchase.
struct ShopCardParts {
  qor::engine::Button* button = nullptr;
  qor::engine::Label* price = nullptr;
  qor::engine::Label* level = nullptr;
  qor::engine::GameObject* adIcon = nullptr;
  qor::engine::Image* priceBack = nullptr;
  qor::engine::Pulse* pulse = nullptr;
};

// Handles to what the scene's controllers are wired to.
struct ScreenParts {
  qor::engine::GameObject* menu = nullptr;
  qor::engine::GameObject* victory = nullptr;
  qor::engine::GameObject* defeat = nullptr;
  qor::engine::GameObject* tutorial = nullptr;
  qor::engine::Label* tips = nullptr;
  qor::engine::Label* menuMoney = nullptr;
  qor::engine::SoundSource* coinSound = nullptr;  // the coins of a kill
  std::vector<ShopCardParts> cards;  // one per purchase, in the table's order
  PriceColours affordablePrice;      // a card's price pill by the card's look
  PriceColours unaffordablePrice;
  qor::engine::Button* startButton = nullptr;
  qor::engine::Button* winButton = nullptr;
  qor::engine::Button* loseButton = nullptr;
  qor::engine::Button* muteButton = nullptr;
  qor::engine::Image* muteIcon = nullptr;  // its picture, sound on or off
};

// Every screen object, with the result screen (ResultScreen), the strip (StageStrip) and
// the tutorial (Tutorial) on them. Controllers that must wake later in the scene (the shop,
// the menu and its coin label) are made by the recipe on their own objects and wired from the
// returned parts; buttons are bound to them there.
ScreenParts BuildScreens(qor::engine::Scene& scene);

}  // namespace Qor::Content
