/*
 * Ends levels through the result screen and reads the ad network's counters to see when banners
 * and interstitials are requested, shown and hidden. The panel buttons reload the scene, so the
 * tests look the screen up again for each step and let a moment pass before they touch the new
 * one. Where an ad is expected, the test first waits until it has loaded; otherwise a zero count
 * could just mean that nothing was ready.
 */
#include "screens/result_screen.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/save_keys.h"
#include "core/scene_services.h"
#include "flows/test_world.h"
#include "level/level_counter.h"
#include "platform/in_process_ad_network.h"
#include "startup/monetised_world.h"

namespace {

using qor::engine::AdFormat;
using qor::engine::PressOutcome;

// The reference belongs to the loaded scene, so do not keep it across a press of WinButton or
// LoseButton.
Qor::ResultScreen& ResultScreen() { return *Qor::SceneServices::Find<Qor::ResultScreen>(); }

TEST(ResultScreenAds, BothPanelsShowTheBannerAndTheirButtonsHideIt) {
  test::MonetisedWorld world;
  ASSERT_TRUE(world.WaitForAd(AdFormat::Banner));
  const int loads = world.GetEngine().SceneLoads();

  ResultScreen().ShowVictory();
  EXPECT_TRUE(world.Shown("Victory"));
  EXPECT_TRUE(world.AdStats().bannerVisible);
  EXPECT_EQ(world.AdStats().bannerShows, 1);
  ASSERT_EQ(world.Press("WinButton"), PressOutcome::Pressed);
  EXPECT_FALSE(world.AdStats().bannerVisible);
  EXPECT_EQ(world.GetEngine().SceneLoads(), loads + 1);

  world.Advance(0.2);
  ResultScreen().ShowDefeat();
  EXPECT_TRUE(world.Shown("Defeat"));
  EXPECT_TRUE(world.AdStats().bannerVisible);
  EXPECT_EQ(world.AdStats().bannerShows, 2);
  ASSERT_EQ(world.Press("LoseButton"), PressOutcome::Pressed);
  EXPECT_FALSE(world.AdStats().bannerVisible);
  EXPECT_EQ(world.GetEngine().SceneLoads(), loads + 2);

  // Only the first outcome of a level shows a panel and a banner.
  world.Advance(0.2);
  ResultScreen().ShowVictory();
  ResultScreen().ShowDefeat();
  ResultScreen().ShowVictory();
  EXPECT_TRUE(world.Shown("Victory"));
  EXPECT_FALSE(world.Shown("Defeat"));
  // Two requests came from the panels above and one from the first call here. Had the two ignored
  // calls asked as well, this would be 5.
  EXPECT_EQ(world.AdStats().bannerShowRequests, 3);
}

TEST(ResultScreenAds, InterstitialFromTheFourthWonLevelOn) {
  test::MonetisedWorld world;
  for (int won = 1; won <= 6; ++won) {
    SCOPED_TRACE(won);
    // Having an ad ready in every round shows that wins 1 to 3 stay free of it because of the
    // level count, not for want of an ad.
    ASSERT_TRUE(world.WaitForAd(AdFormat::Interstitial));
    ResultScreen().ShowVictory();
    ASSERT_EQ(world.Press("WinButton"), PressOutcome::Pressed);
    EXPECT_EQ(world.Save().GetInt(Qor::SaveKeys::kCompletedLevels, 0), won);
    // Win 3 gives 0, win 4 gives 1 and win 6 gives 3.
    EXPECT_EQ(world.AdStats().interstitialsShown, std::max(0, won - 3));
    world.Advance(0.2);
    if (won <= 3) {
      EXPECT_FALSE(world.AdStats().showing.has_value());
      continue;
    }
    // The interstitial opened right before the reload and stays over the new scene.
    EXPECT_EQ(world.AdStats().showing, AdFormat::Interstitial);
    EXPECT_EQ(world.Press("StartBattleButton"), PressOutcome::Covered);
    // The open ad covers the scene's buttons, so it has to be closed before the next round can
    // press WinButton.
    world.Ads().Close();
    world.Advance(0.1);
    EXPECT_EQ(world.Text("LevelLabel"), "Level " + std::to_string(won + 1));
  }
}

TEST(ResultScreenAds, NothingReadyNothingLoadedAndTheLevelStillEnds) {
  test::MonetisedWorld world;
  // With five levels completed, the next win is the sixth and would bring an interstitial, so only
  // its unavailability can hold it back.
  world.Save().SetInt(Qor::SaveKeys::kCompletedLevels, 5);
  world.Restart();
  world.Ads().SetAvailable(AdFormat::Interstitial, false);
  // The first victory panel of the run, before any ad has loaded: no banner request at all.
  ResultScreen().ShowVictory();
  EXPECT_EQ(world.AdStats().bannerShowRequests, 0);
  world.Advance(3);
  const int loads = world.GetEngine().SceneLoads();
  ASSERT_EQ(world.Press("WinButton"), PressOutcome::Pressed);
  EXPECT_EQ(world.AdStats().interstitialsShown, 0);
  EXPECT_EQ(world.GetEngine().SceneLoads(), loads + 1);
  EXPECT_EQ(world.Save().GetInt(Qor::SaveKeys::kCompletedLevels, 0), 6);
  world.Advance(0.2);
  EXPECT_EQ(world.Press("StartBattleButton"), PressOutcome::Pressed);
}

TEST(ResultScreenAds, WithMonetisationOffThePanelsAskNothing) {
  test::TestWorld world;  // offline: the switch never answers
  // The win below is the eighth, well past the first three, so the zero counts come from
  // monetisation being off.
  world.Save().SetInt(Qor::SaveKeys::kCompletedLevels, 7);
  world.Restart();
  world.Advance(4);
  ResultScreen().ShowVictory();
  ASSERT_EQ(world.Press("WinButton"), PressOutcome::Pressed);
  world.Advance(0.2);
  ResultScreen().ShowDefeat();
  ASSERT_EQ(world.Press("LoseButton"), PressOutcome::Pressed);
  const auto& stats = world.GetGame().AdNetwork().GetStats();
  EXPECT_EQ(stats.bannerShowRequests, 0);
  EXPECT_EQ(stats.interstitialsShown, 0);
  EXPECT_FALSE(stats.showing.has_value());
  // The victory adds one to the stored 7, and the defeat adds nothing.
  EXPECT_EQ(world.Save().GetInt(Qor::SaveKeys::kCompletedLevels, 0), 8);
}

}  // namespace
