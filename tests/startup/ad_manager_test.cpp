/*
 * Drives AdManager against the in-process ad network and checks when its calls get through and
 * when a rewarded completion fires, and with what value. The first test runs offline so that the
 * manager stays uninitialised; the others build a MonetisedWorld, in which Init has already run.
 * The usual path is to wait in game time for an ad, ask the manager to show it, play the viewer's
 * part on the network (Complete, Close or Fail), then advance frames and read the network's
 * counters and the AdOutcome. The manager is reached through one shared instance, so each test
 * builds its world before using it.
 */
#include "startup/ad_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "flows/test_world.h"
#include "platform/in_process_ad_network.h"
#include "startup/log_capture.h"
#include "startup/monetised_world.h"
#include "startup/startup_settings.h"

namespace {

using qor::engine::AdFormat;
using Qor::AdManager;

// A completion that remembers each call and the game time it came at.
struct AdOutcome {
  // Both vectors grow together, one entry per call, so values.size() is the number of completions
  // and times[i] belongs to values[i].
  std::vector<bool> values;
  std::vector<double> times;
  // The returned callable keeps the address of this object and a reference to world, so neither
  // may go away while a completion is still pending.
  AdManager::Completion For(test::TestWorld& world) {
    return [this, &world](bool earned) {
      values.push_back(earned);
      times.push_back(world.Now());
    };
  }
};

TEST(AdManagerOff, EveryOperationOnlyLogsUntilInit) {
  test::TestWorld world;  // offline: the switch never answers, so Init never runs
  world.Advance(4);
  AdManager& ads = AdManager::Instance();
  ASSERT_FALSE(ads.Initialised());
  // Capture starts after the four seconds of frames, so start-up lines do not mix with those of
  // the calls below.
  test::LogCapture log;

  AdOutcome outcome;
  ads.ShowRewarded(outcome.For(world));
  ASSERT_EQ(outcome.values, std::vector<bool>{false}) << "completed inside the call";
  // The text is taken from the manager's own last line, so the loop can check that the operations
  // share one message without fixing its wording here.
  const std::string notInitialised = log.Lines().back().text;

  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"ShowBanner", [&] { ads.ShowBanner(); }},
      {"HideBanner", [&] { ads.HideBanner(); }},
      {"ShowInterstitial", [&] { ads.ShowInterstitial(); }},
      {"IsRewardedReady", [&] { EXPECT_FALSE(ads.IsRewardedReady()); }},
      {"IsInterstitialReady", [&] { EXPECT_FALSE(ads.IsInterstitialReady()); }},
  };
  for (const auto& [name, operation] : operations) {
    // Clearing before each operation makes the count of two belong to that call alone; the second
    // of the two lines is the shared one.
    log.Clear();
    operation();
    ASSERT_EQ(log.Lines().size(), 2u) << name;
    EXPECT_EQ(log.Lines().back().text, notInitialised) << name << ": one shared not-initialised line";
  }

  const auto& stats = world.GetGame().AdNetwork().GetStats();
  // Zero initialisations here and zero handlers below show that Init did not run at all, not
  // merely that nothing was displayed.
  EXPECT_EQ(stats.initialiseCalls, 0);
  EXPECT_EQ(stats.bannerShowRequests, 0);
  EXPECT_EQ(stats.interstitialsShown, 0);
  EXPECT_EQ(stats.rewardedShown, 0);
  EXPECT_EQ(world.GetGame().AdNetwork().HandlerCount(), 0u);
  // One second is twice the delay of a normal reward delivery, so a completion queued in addition
  // to the immediate one would show up as a second value.
  world.Advance(1);
  EXPECT_EQ(outcome.values.size(), 1u);
}

TEST(AdManagerInit, InitialisesOnceAndSetsUpEveryFormat) {
  test::MonetisedWorld world;
  AdManager& ads = AdManager::Instance();
  ASSERT_TRUE(ads.Initialised());
  const auto& stats = world.AdStats();
  const Qor::StartupSettings& settings = Qor::StartupSettings::Current();
  EXPECT_EQ(stats.initialiseCalls, 1);
  EXPECT_EQ(world.Ads().AppId(), settings.AdAppId);
  // Banner: load, failure, impression, refresh, refresh failure, click, close and six ad-source
  // events; rewarded and interstitial: eight each.
  EXPECT_EQ(world.Ads().HandlerCount(), 13u + 8u + 8u);
  const int width = world.GetEngine().Settings().screenWidthPixels;
  // The width follows the engine's configured screen, while the height is a fixed 150; both are in
  // pixels, and the inline adaptive width has to match the banner width.
  EXPECT_EQ(stats.bannerExtras.size.width, width);
  EXPECT_EQ(stats.bannerExtras.size.height, 150);
  EXPECT_TRUE(stats.bannerExtras.size.inPixels);
  EXPECT_EQ(stats.bannerExtras.inlineAdaptiveWidth, width);
  EXPECT_EQ(stats.bannerExtras.inlineAdaptiveOrientation, "portrait");

  // The manager registers both auto-loading placements and never asks for a load itself.
  EXPECT_TRUE(world.WaitForAd(AdFormat::Rewarded));
  EXPECT_TRUE(world.WaitForAd(AdFormat::Interstitial));
  EXPECT_TRUE(world.WaitForAd(AdFormat::Banner));

  test::LogCapture log;
  // A second Init must stop after one log line. If it subscribed again, the handler count would go
  // past 13 + 8 + 8 = 29 and ad events would be handled twice.
  ads.Init();
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(stats.initialiseCalls, 1);
  EXPECT_EQ(world.Ads().HandlerCount(), 29u);
}

// How the simulated viewer ends a rewarded video. The first two end it with a single network call;
// the last two leave game time between the reward or failure and the close, to show that only the
// close starts the delivery.
enum class AdViewer { Completes, ClosesEarly, WatchesToTheEndThenCloses, FailsThenCloses };

TEST(AdManagerRewarded, CompletionComesHalfASecondAfterTheClose) {
  struct Case {
    const char* name;
    AdViewer viewer;
    bool earned;
  };
  const Case cases[] = {
      {"completed", AdViewer::Completes, true},
      {"closed early", AdViewer::ClosesEarly, false},
      {"watched to the end, then closed", AdViewer::WatchesToTheEndThenCloses, true},
      {"failed to play, then closed", AdViewer::FailsThenCloses, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh world for each case keeps pending completions, the earned flag and the network's
    // counters from carrying over.
    test::MonetisedWorld world;
    ASSERT_TRUE(world.WaitForAd(AdFormat::Rewarded));
    AdManager& ads = AdManager::Instance();
    AdOutcome outcome;
    ads.ShowRewarded(outcome.For(world));
    // The video is on screen before ShowRewarded returns, and the manager holds the completion
    // instead of calling it.
    ASSERT_EQ(world.AdStats().showing, AdFormat::Rewarded);
    EXPECT_TRUE(ads.RewardPending());
    EXPECT_TRUE(outcome.values.empty());

    switch (c.viewer) {
      // Complete both grants the reward and closes the video: the check after the switch finds
      // nothing showing although Close was not called.
      case AdViewer::Completes: world.Ads().Complete(); break;
      case AdViewer::ClosesEarly: world.Ads().Close(); break;
      case AdViewer::WatchesToTheEndThenCloses:
        // After 5.1 s of play the reward is earned without a call to Complete, but it is held
        // until the close.
        world.Advance(5.1);
        EXPECT_TRUE(outcome.values.empty()) << "nothing is delivered before the close";
        world.Ads().Close();
        break;
      case AdViewer::FailsThenCloses:
        world.Ads().Fail();
        // Twice the delivery delay, so a delivery started by the failure itself would already have
        // been seen.
        world.Advance(1);
        EXPECT_TRUE(ads.RewardPending()) << "a failed video waits for its close";
        EXPECT_TRUE(outcome.values.empty());
        world.Ads().Close();
        break;
    }
    const double closedAt = world.Now();
    EXPECT_FALSE(world.AdStats().showing.has_value());
    // Stops just short of the half second; the 0.2 s limit below then reaches to 0.65 s after the
    // close.
    world.Advance(0.45);
    EXPECT_TRUE(outcome.values.empty());
    ASSERT_TRUE(world.Until([&] { return !outcome.values.empty(); }, 0.2));
    EXPECT_EQ(outcome.values, std::vector<bool>{c.earned});
    // Delivery happens on a frame, so it may come a little late: at 60 frames a second the upper
    // bound is 0.5 + 0.025 = 0.525 s. The 1e-6 absorbs rounding in the summed frame times.
    EXPECT_GE(outcome.times[0] - closedAt, 0.5 - 1e-6);
    EXPECT_LE(outcome.times[0] - closedAt, 0.5 + 1.5 / 60);
    EXPECT_FALSE(ads.RewardPending());
    EXPECT_FALSE(ads.RewardEarned());

    // A late second delivery for the same video finds nothing and calls nothing.
    ads.DeliverReward();
    world.Advance(1);
    EXPECT_EQ(outcome.values.size(), 1u);
  }
}

TEST(AdManagerRewarded, NoVideoReadyCompletesAtOnceWithFalse) {
  test::MonetisedWorld world;
  AdManager& ads = AdManager::Instance();
  AdOutcome beforeLoad;
  // Asked before the world has advanced, so no rewarded video has had time to load.
  ads.ShowRewarded(beforeLoad.For(world));
  EXPECT_EQ(beforeLoad.values, std::vector<bool>{false});

  // A placement that never fills stays unready; nothing is retried.
  world.Ads().SetAvailable(AdFormat::Rewarded, false);
  world.Advance(4);
  AdOutcome noFill;
  ads.ShowRewarded(noFill.For(world));
  EXPECT_EQ(noFill.values, std::vector<bool>{false});
  EXPECT_EQ(world.AdStats().rewardedShown, 0);
  world.Advance(1);
  EXPECT_EQ(beforeLoad.values.size() + noFill.values.size(), 2u);
}

TEST(AdManagerRewarded, ASecondRequestWhileShowingLeavesTheFirstPending) {
  test::MonetisedWorld world;
  ASSERT_TRUE(world.WaitForAd(AdFormat::Rewarded));
  AdManager& ads = AdManager::Instance();
  AdOutcome first;
  AdOutcome second;
  ads.ShowRewarded(first.For(world));
  // The refused request gets its own false at once and must not replace the stored completion, or
  // the reward of the video on screen would go to the wrong caller.
  ads.ShowRewarded(second.For(world));
  EXPECT_EQ(second.values, std::vector<bool>{false}) << "nothing can be shown over the video on screen";
  world.Ads().Complete();
  world.Advance(0.6);
  EXPECT_EQ(first.values, std::vector<bool>{true});
  EXPECT_EQ(world.AdStats().rewardedShown, 1);
}

TEST(AdManagerRewarded, ACloseWithNothingPendingClearsTheEarnedFlag) {
  test::MonetisedWorld world;
  ASSERT_TRUE(world.WaitForAd(AdFormat::Rewarded));
  // A video the manager did not ask for: its reward and close find no completion.
  world.Ads().Show(AdFormat::Rewarded, Qor::StartupSettings::Current().RewardedPlacementId);
  world.Ads().Complete();
  // With no completion waiting, the close drops the flag at once. Were it left set, the next video
  // would pay out even when closed early.
  EXPECT_FALSE(AdManager::Instance().RewardEarned());
  EXPECT_FALSE(AdManager::Instance().RewardPending());

  // The next video starts clean: closed early, it earns nothing.
  ASSERT_TRUE(world.WaitForAd(AdFormat::Rewarded));
  AdOutcome outcome;
  AdManager::Instance().ShowRewarded(outcome.For(world));
  world.Ads().Close();
  world.Advance(0.6);
  EXPECT_EQ(outcome.values, std::vector<bool>{false});
}

TEST(AdManagerBanner, GoesToTheNetworkOnlyOnceSomeAdHasLoaded) {
  test::MonetisedWorld world;
  world.Ads().FailBannerLoads(true);
  AdManager& ads = AdManager::Instance();
  ads.ShowBanner();
  ads.HideBanner();
  EXPECT_EQ(world.AdStats().bannerShowRequests, 0);

  // The banner's own load fails; the rewarded video's load is what opens the way.
  world.Advance(1.2);
  EXPECT_FALSE(ads.AdLoaded());
  ads.ShowBanner();
  EXPECT_EQ(world.AdStats().bannerShowRequests, 0);
  ASSERT_TRUE(world.WaitForAd(AdFormat::Rewarded));
  EXPECT_TRUE(ads.AdLoaded());
  // AdLoaded is not about the banner itself, so this request reaches the network and is counted,
  // while bannerVisible stays false because no banner loaded.
  ads.ShowBanner();
  EXPECT_EQ(world.AdStats().bannerShowRequests, 1);
  EXPECT_FALSE(world.AdStats().bannerVisible) << "no banner came to show";
}

TEST(AdManagerBanner, ShownAtTheBottomAndHiddenAgain) {
  test::MonetisedWorld world;
  ASSERT_TRUE(world.WaitForAd(AdFormat::Banner));
  AdManager& ads = AdManager::Instance();
  ads.ShowBanner();
  EXPECT_TRUE(world.AdStats().bannerVisible);
  EXPECT_EQ(world.AdStats().bannerShows, 1);
  ads.HideBanner();
  EXPECT_FALSE(world.AdStats().bannerVisible);
  // Hiding keeps the loaded banner: it shows again with no frame advanced and no new load, and
  // counts as a second show.
  ads.ShowBanner();
  EXPECT_TRUE(world.AdStats().bannerVisible);
  EXPECT_EQ(world.AdStats().bannerShows, 2);
}

TEST(AdManagerInterstitial, ShownWhenReadyAndLoadedAgainByTheNetwork) {
  test::MonetisedWorld world;
  AdManager& ads = AdManager::Instance();
  ads.ShowInterstitial();
  EXPECT_EQ(world.AdStats().interstitialsShown, 0) << "nothing ready yet: a log line only";
  EXPECT_FALSE(world.AdStats().showing.has_value());

  ASSERT_TRUE(world.WaitForAd(AdFormat::Interstitial));
  EXPECT_TRUE(ads.IsInterstitialReady());
  ads.ShowInterstitial();
  EXPECT_EQ(world.AdStats().interstitialsShown, 1);
  EXPECT_EQ(world.AdStats().showing, AdFormat::Interstitial);
  // The overlay takes every press until it is closed.
  EXPECT_EQ(world.Press("StartBattleButton"), qor::engine::PressOutcome::Covered);
  world.Ads().Close();
  world.Advance(1.0 / 60);  // the overlay goes at the end of the frame
  EXPECT_EQ(world.Press("StartBattleButton"), qor::engine::PressOutcome::Pressed);

  // Showing uses up the ad. The test asks for no reload, so the one awaited next comes from the
  // network's own loading.
  EXPECT_FALSE(ads.IsInterstitialReady());
  ASSERT_TRUE(world.WaitForAd(AdFormat::Interstitial, 2));
  ads.ShowInterstitial();
  EXPECT_EQ(world.AdStats().interstitialsShown, 2);
}

}  // namespace
