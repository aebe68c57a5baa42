#pragma once
// The real game scene with a chosen save, and the shop's screen read the way a player sees it:
// price and level labels, ad icons, the tips line, the in-process rewarded video.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/save_keys.h"
#include "core/scene_services.h"
#include "economy/upgrade_ui.h"
#include "economy/wallet.h"
#include "flows/test_world.h"
#include "level/player_army.h"
#include "platform/in_process_ad_network.h"
#include "screens/tutorial.h"
#include "startup/app_flags.h"
#include "startup/startup_gate.h"

namespace test {

// What the save holds when the scene loads; unset values stay absent, as for a new player.
struct SavedRun {
  std::optional<int32_t> coins{};
  std::optional<int32_t> warriors{};
  std::optional<int32_t> archers{};
  std::optional<int32_t> warriorsBought{};
  std::optional<int32_t> archersBought{};
  std::optional<int32_t> warriorLevel{};
  std::optional<int32_t> archerLevel{};
  std::optional<int32_t> completedLevels{};
  bool tutorialDone = false;
  bool monetised = false;  // the mark an earlier run stored when the switch said yes
};

class ShopWorld : public TestWorld {
 public:
  explicit ShopWorld(const SavedRun& run = {}) {
    const std::pair<const char*, std::optional<int32_t>> values[] = {
        {Qor::SaveKeys::kCoins, run.coins},
        {Qor::SaveKeys::kWarriorCount, run.warriors},
        {Qor::SaveKeys::kArcherCount, run.archers},
        {Qor::SaveKeys::kWarriorsBought, run.warriorsBought},
        {Qor::SaveKeys::kArchersBought, run.archersBought},
        {Qor::SaveKeys::kWarriorLevel, run.warriorLevel},
        {Qor::SaveKeys::kArcherLevel, run.archerLevel},
        {Qor::SaveKeys::kCompletedLevels, run.completedLevels},
        {Qor::SaveKeys::kTutorialDone, run.tutorialDone ? std::optional<int32_t>(1) : std::nullopt},
        {Qor::SaveKeys::kMonetisationMark, run.monetised ? std::optional<int32_t>(1) : std::nullopt},
    };
    bool written = false;
    for (const auto& [key, value] : values)
      if (value) {
        Save().SetInt(key, *value);
        written = true;
      }
    if (written) {
      Save().CommitFrame();
      Restart();
    }
    Advance(0.1);
  }

  Qor::QorUpgradeUI& Shop() { return *Require(Qor::SceneServices::QorUpgradeUI()); }
  Qor::PlayerArmy& Army() { return *Require(Qor::SceneServices::PlayerArmy()); }
  Qor::Wallet& Purse() { return *Require(Qor::SceneServices::Wallet()); }
  Qor::QorTutorial* Tutorial() { return Qor::SceneServices::QorTutorial(); }
  int32_t Balance() { return Purse().Balance; }
  int32_t Stored(const char* key) { return Save().GetInt(key, -1); }

  // The balance set as the wallet would change it, announced to every listener.
  void SetBalance(int32_t coins) {
    Purse().SpendCoins(Balance());
    Purse().AddCoins(coins);
  }

  // What a "yes" from the remote switch does during the run: the flag, the ad manager and the
  // gate's OnAdsEnabled event. Then waits for the first rewarded video to load.
  void SwitchMonetisationOn() {
    Qor::AppFlags::AdsEnabled = true;
    Require(Qor::StartupGate::Instance())->EnableMonetisation();
    WaitForRewardedVideo();
  }
  void WaitForRewardedVideo() {
    ASSERT_TRUE(Until([&] { return Ads().ReadyNow(qor::engine::AdFormat::Rewarded); }, 5)) << "no rewarded video loaded";
  }

  qor::engine::InProcessAdNetwork& Ads() { return GetGame().AdNetwork(); }
  bool VideoShowing() { return Ads().GetStats().showing == qor::engine::AdFormat::Rewarded; }
  // The outcome of the video on screen, then the half second until the game hears of it.
  enum class Viewer { Completes, ClosesEarly, FailsThenCloses };
  void Watch(Viewer viewer) {
    ASSERT_TRUE(VideoShowing());
    if (viewer == Viewer::Completes) Ads().Complete();
    if (viewer == Viewer::ClosesEarly) Ads().Close();
    if (viewer == Viewer::FailsThenCloses) {
      Ads().Fail();
      Ads().Close();
    }
    Advance(0.6);
  }

  qor::engine::Label& PriceLabel(int i) { return *Require(Shop().upgradePriceDisplayText.at(i).Get()); }
  std::string PriceText(int i) { return PriceLabel(i).text; }
  std::string LevelText(int i) { return Require(Shop().levelDisplayText.at(i).Get())->text; }
  bool PriceShown(int i) { return PriceLabel(i).Object().ActiveInScene(); }
  bool AdIconShown(int i) { return Require(Shop().adIcons.at(i).Get())->ActiveInScene(); }
  // The tips line as the player sees it: its text while shown, empty while hidden.
  std::string Tip() { return Shown("Tips") ? Text("Tips") : std::string(); }

  // A unit purchase or upgrade pressed as a player would; fails the test if the press is refused.
  void Buy(const char* handler) {
    ASSERT_EQ(Press(handler), qor::engine::PressOutcome::Pressed) << handler;
  }

 private:
  template <class T>
  static T* Require(T* service) {
    if (!service) throw std::runtime_error("the scene lacks a service the test needs");
    return service;
  }
};

inline constexpr const char* kShopHandlers[4] = {"BuyWarrior", "BuyArcher", "UpgradeWarriors", "UpgradeArchers"};

}  // namespace test
