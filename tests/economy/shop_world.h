#pragma once
// The real game scene with a chosen save, and the shop's screen read the way a player sees it:
// price and level labels, ad icons, the tips line, the in-process rewarded video.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/table_rows.h"
#include "core/save_keys.h"
#include "core/scene_services.h"
#include "economy/shop.h"
#include "economy/wallet.h"
#include "flows/test_world.h"
#include "level/player_army.h"
#include "platform/in_process_ad_network.h"
#include "screens/tutorial.h"
#include "startup/app_flags.h"
#include "startup/startup_gate.h"

namespace test {

// The shop's buttons by purchase index.
inline constexpr auto kShopHandlers = [] {
  std::array<const char*, Qor::Content::kPurchases.size()> handlers{};
  for (size_t i = 0; i < handlers.size(); ++i) handlers[i] = Qor::Content::kPurchases[i].handler;
  return handlers;
}();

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

  Qor::Shop& Shop() { return *Require(Qor::SceneServices::Find<Qor::Shop>()); }
  Qor::PlayerArmy& Army() { return *Require(Qor::SceneServices::Find<Qor::PlayerArmy>()); }
  Qor::Wallet& Purse() { return *Require(Qor::SceneServices::Find<Qor::Wallet>()); }
  Qor::Tutorial* Tutorial() { return Qor::SceneServices::Find<Qor::Tutorial>(); }
  int32_t Balance() { return Purse().Balance(); }
  int32_t Stored(const char* key) { return Save().GetInt(key, -1); }

  // The balance set as the wallet would change it, announced to every listener.
  void SetBalance(int32_t coins) {
    Purse().SpendCoins(Balance());
    Purse().AddCoins(coins);
  }

  // What a "yes" from the remote switch does during the run: the flag, the ad manager and the
  // gate's adsEnabled event. Then waits for the first rewarded video to load.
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

  qor::engine::Label& PriceLabel(int i) { return *Require(Shop().cards.at(i).price.Get()); }
  std::string PriceText(int i) { return PriceLabel(i).text; }
  std::string LevelText(int i) { return Require(Shop().cards.at(i).level.Get())->text; }
  // Whether the shop has the card's price or ad icon up (the menu around them may be hidden).
  bool PriceShown(int i) { return PriceLabel(i).Object().ActiveSelf(); }
  bool AdIconShown(int i) { return Require(Shop().cards.at(i).adIcon.Get())->ActiveSelf(); }
  // The same, for the card with this handler.
  static int Card(const char* handler) { return Qor::Content::PurchaseIndex(handler); }
  std::string PriceText(const char* handler) { return PriceText(Card(handler)); }
  std::string LevelText(const char* handler) { return LevelText(Card(handler)); }
  bool PriceShown(const char* handler) { return PriceShown(Card(handler)); }
  bool AdIconShown(const char* handler) { return AdIconShown(Card(handler)); }
  // The tips line as the player sees it: its text while shown, empty while hidden.
  std::string Tip() { return Shown("Tips") ? Text("Tips") : std::string(); }

  // A unit purchase or upgrade pressed as a player would; fails the test if the press is refused.
  void Buy(const char* handler) {
    ASSERT_EQ(Press(handler), qor::engine::PressOutcome::Pressed) << handler;
  }

  // One battle from the start button to what the player sees next.
  enum class Outcome { StageCleared, Won, Lost, Undecided };
  Outcome Fight(double maxSeconds = 240) {
    if (Press("StartBattleButton") != qor::engine::PressOutcome::Pressed) return Outcome::Undecided;
    Until([&] { return Shown("Menu") || Shown("Victory") || Shown("Defeat"); }, maxSeconds);
    if (Shown("Victory")) return Outcome::Won;
    if (Shown("Defeat")) return Outcome::Lost;
    return Shown("Menu") ? Outcome::StageCleared : Outcome::Undecided;
  }
  // The result panel's button, then the reload it asks for; whether the scene loaded again.
  bool ClaimResult() {
    const int loads = GetEngine().SceneLoads();
    const char* button = Shown("Victory") ? "WinButton" : "LoseButton";
    if (Press(button) != qor::engine::PressOutcome::Pressed) return false;
    Until([&] { return GetEngine().SceneLoads() > loads; }, 5);
    Advance(0.1);
    return GetEngine().SceneLoads() > loads;
  }
  // A thrifty player: buys the cheapest purchase the coins cover, again and again; how many.
  // Upgrades are left alone once they are sold only for videos.
  int BuyCheapestAffordable() {
    int bought = 0;
    for (;;) {
      int cheapest = -1;
      for (int i = 0; i < static_cast<int>(kShopHandlers.size()); ++i)
        if ((Qor::Content::kPurchases[i].grant == Qor::Grant::Unit || !Qor::AppFlags::AdsEnabled) && Shop().PriceOf(i) <= Balance() &&
            qor::engine::UiPresses::Check(GetScene(), kShopHandlers[i]) == qor::engine::PressOutcome::Pressed)
          if (cheapest < 0 || Shop().PriceOf(i) < Shop().PriceOf(cheapest)) cheapest = i;
      if (cheapest < 0) return bought;
      const int32_t before = Balance();
      Press(kShopHandlers[cheapest]);
      if (Balance() >= before) return bought;  // refused (a full army): stop trying
      ++bought;
    }
  }

 private:
  template <class T>
  static T* Require(T* service) {
    if (!service) throw std::runtime_error("the scene lacks a service the test needs");
    return service;
  }
};


}  // namespace test
