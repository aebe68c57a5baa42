/*
 * Plays an InProcessAdNetwork through an engine that the tests step frame by frame, so load delays
 * and video lengths pass in engine time and not in real time. The fixture subscribes to the
 * network's events and logs them with their arguments and time. Tests then load, show, complete,
 * fail or close an ad and compare the logged sequence, along with the network's statistics and its
 * readiness answers. Where an ad covers the screen, they also check that the overlay is present
 * and what happens to presses on a button behind it.
 */
#include "platform/in_process_ad_network.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/memory_save_store.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace qor::engine {
namespace {

constexpr const char* kRewarded = "rewarded-place";
constexpr const char* kInterstitial = "interstitial-pl";
constexpr const char* kBanner = "banner-placemnt";

// A bare engine with one button on screen, and a network whose every event is written down.
class InProcessAdNetworkTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The scene is a recipe that the engine can run again, which the overlay test uses when it
    // reloads scene 0. Its one button gives that test something for an ad to cover.
    engine_ = std::make_unique<Engine>(std::make_shared<MemorySaveStore>(), std::vector<SceneRecipe>{[](Scene& scene) {
      GameObject& object = scene.CreateObject("Behind");
      object.GetTransform().SetPosition({270, 480, 0});
      object.AddComponent<UiRect>().size = {200, 80};
      object.AddComponent<Button>().handler = "Behind";
    }});
    engine_->LoadSceneNow(0);
    network_.AttachTo(*engine_);
    // Walks the events by number, so it relies on AdEvent running from 0 without gaps and on Shown
    // being the last. An event added after Shown would not be recorded, and a new format must be
    // added to this list by hand.
    for (const AdFormat format : {AdFormat::Banner, AdFormat::Rewarded, AdFormat::Interstitial})
      for (int e = 0; e <= static_cast<int>(AdEvent::Shown); ++e)
        network_.Subscribe(format, static_cast<AdEvent>(e), [this, format, e](const void* sender, const AdEventArgs& args) {
          EXPECT_EQ(sender, &network_);
          // Stamped with engine time, so it can be compared directly with the delays in timing_.
          events_.push_back({format, static_cast<AdEvent>(e), args, engine_->GetTime().time});
        });
  }

  // Ticks the engine at 60 frames a second without sleeping. Adding 0.5 rounds to the nearest
  // whole frame, so a product that lands just under an integer does not lose one: Frames(2.1)
  // gives 126 ticks and Frames(0.15) gives 9.
  void Frames(double seconds) {
    const int n = static_cast<int>(seconds * 60 + 0.5);
    for (int i = 0; i < n; ++i) engine_->Tick(1.0 / 60);
  }
  void LoadEverything() {
    network_.LoadBanner(kBanner, {});
    network_.RegisterAutoLoad(AdFormat::Rewarded, {kRewarded});
    network_.RegisterAutoLoad(AdFormat::Interstitial, {kInterstitial});
    // Longer than the slowest load, 1.5 s, so all three formats are ready afterwards. The log is
    // then cleared, so tests see only the events they cause themselves.
    Frames(2.1);
    events_.clear();
  }
  std::vector<AdEvent> EventsOf(AdFormat format) const {
    std::vector<AdEvent> out;
    for (const auto& e : events_)
      if (e.format == format) out.push_back(e.event);
    return out;
  }
  // Returns -1 when the event never came, which cannot be mistaken for a time since the clock does
  // not run below zero here.
  double FirstTime(AdFormat format, AdEvent event) const {
    for (const auto& e : events_)
      if (e.format == format && e.event == event) return e.time;
    return -1;
  }
  // Looks in the engine's current scene each time, so it stays correct after a scene reload.
  bool OverlayUp() {
    std::vector<Overlay*> overlays;
    engine_->GetScene().FindAllActive(overlays);
    return !overlays.empty();
  }

  struct Seen {
    AdFormat format;
    AdEvent event;
    AdEventArgs args;
    double time;
  };
  // The three load delays differ so that a format using another's delay is caught. Tests derive
  // their waits from these values in places but also use plain numbers such as 0.6 and 3.1, so
  // changing a delay means checking both.
  InProcessAdTiming timing_{.bannerLoadSeconds = 0.5,
                            .rewardedLoadSeconds = 1.0,
                            .interstitialLoadSeconds = 1.5,
                            .reloadSeconds = 0.75,
                            .rewardedVideoSeconds = 3.0};
  std::unique_ptr<Engine> engine_;
  // Built from timing_, which must therefore be declared above it. Being declared after engine_,
  // the network is destroyed while the engine it was attached to still exists.
  InProcessAdNetwork network_{timing_};
  std::vector<Seen> events_;
};

TEST_F(InProcessAdNetworkTest, EachFormatLoadsAfterItsDelay) {
  network_.LoadBanner(kBanner, {});
  network_.RegisterAutoLoad(AdFormat::Rewarded, {kRewarded});
  network_.RegisterAutoLoad(AdFormat::Interstitial, {kInterstitial});
  EXPECT_FALSE(network_.IsReady(AdFormat::Rewarded, kRewarded));
  EXPECT_FALSE(network_.IsReady(AdFormat::Interstitial, kInterstitial));
  Frames(2);
  // A load can complete only on a tick, so it may come up to one frame late. Rewarded, with its
  // delay of 1.0 s, must load between 1.0 and about 1.0167 s; the tiny margin absorbs rounding in
  // the summed frame times.
  const double frame = 1.0 / 60 + 1e-6;
  const struct {
    AdFormat format;
    double delay;
    const char* placement;
  } expected[] = {{AdFormat::Banner, 0.5, kBanner},
                  {AdFormat::Rewarded, 1.0, kRewarded},
                  {AdFormat::Interstitial, 1.5, kInterstitial}};
  for (const auto& x : expected) {
    const double at = FirstTime(x.format, AdEvent::Loaded);
    EXPECT_GE(at, x.delay - 1e-6) << x.placement;
    EXPECT_LE(at, x.delay + frame) << x.placement;
    for (const auto& e : events_)
      if (e.format == x.format) {
        EXPECT_EQ(e.args.placementId, x.placement);
      }
  }
  EXPECT_TRUE(network_.GetStats().bannerLoaded);
  EXPECT_TRUE(network_.IsReady(AdFormat::Rewarded, kRewarded));
  EXPECT_TRUE(network_.IsReady(AdFormat::Interstitial, kInterstitial));
  // The source events come before the format's own Loaded, and this order is part of what is
  // checked.
  EXPECT_EQ(EventsOf(AdFormat::Banner),
            (std::vector{AdEvent::SourceLoadStarted, AdEvent::SourceLoadFilled, AdEvent::Loaded}));
}

TEST_F(InProcessAdNetworkTest, RewardedVideoOutcomes) {
  // Each viewer is handed the fixture as an argument, so the table's lambdas need no captures.
  struct Case {
    const char* name;
    std::function<void(InProcessAdNetworkTest&)> viewer;
    std::vector<AdEvent> events;
  };
  const std::vector<Case> cases = {
      {"completed", [](InProcessAdNetworkTest& t) { t.network_.Complete(); },
       {AdEvent::VideoStarted, AdEvent::VideoEnded, AdEvent::Reward, AdEvent::Closed}},
      {"closed early", [](InProcessAdNetworkTest& t) { t.network_.Close(); }, {AdEvent::VideoStarted, AdEvent::Closed}},
      {"watched to its end, then completed",
       [](InProcessAdNetworkTest& t) {
         // Passes the 3.0 s video length, so the video has ended by itself before Complete is
         // called. The expected events hold a single Reward, so Complete must only close here and
         // not pay again.
         t.Frames(3.1);
         t.network_.Complete();
       },
       {AdEvent::VideoStarted, AdEvent::VideoEnded, AdEvent::Reward, AdEvent::Closed}},
      {"failed, then closed",
       [](InProcessAdNetworkTest& t) {
         t.network_.Fail();
         EXPECT_TRUE(t.OverlayUp()) << "a failed video stays on screen until closed";
         t.network_.Close();
       },
       {AdEvent::VideoStarted, AdEvent::VideoFailed, AdEvent::Closed}},
  };
  LoadEverything();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(network_.IsReady(AdFormat::Rewarded, kRewarded));
    // Removes the Loaded events left by the previous case's reload, which would otherwise spoil
    // the exact comparison below.
    events_.clear();
    network_.Show(AdFormat::Rewarded, kRewarded);
    EXPECT_EQ(network_.GetStats().showing, AdFormat::Rewarded);
    EXPECT_FALSE(network_.IsReady(AdFormat::Rewarded, kRewarded));
    EXPECT_FALSE(network_.IsReady(AdFormat::Interstitial, kInterstitial)) << "one ad on screen at a time";
    c.viewer(*this);
    EXPECT_EQ(EventsOf(AdFormat::Rewarded), c.events);
    EXPECT_FALSE(network_.GetStats().showing.has_value());
    EXPECT_FALSE(network_.Close()) << "a second close has nothing to close";
    EXPECT_FALSE(network_.Complete());
    // The placement loads itself again.
    Frames(timing_.reloadSeconds + 0.05);
  }
  // All four cases count as shown, including the one closed early and the one that failed.
  EXPECT_EQ(network_.GetStats().rewardedShown, 4);
}

TEST_F(InProcessAdNetworkTest, InterstitialShowsAndReloadsByItself) {
  LoadEverything();
  network_.Show(AdFormat::Interstitial, kInterstitial);
  EXPECT_EQ(network_.GetStats().interstitialsShown, 1);
  network_.Complete();
  EXPECT_EQ(EventsOf(AdFormat::Interstitial),
            (std::vector{AdEvent::Shown, AdEvent::VideoStarted, AdEvent::VideoEnded, AdEvent::Closed}));
  EXPECT_FALSE(network_.IsReady(AdFormat::Interstitial, kInterstitial));
  // Stops 0.1 s short of the reload: 0.65 s is 39 frames. The 9 frames added below make 48, or 0.8
  // s, which is past the 0.75 s reload.
  Frames(timing_.reloadSeconds - 0.1);
  EXPECT_FALSE(network_.IsReady(AdFormat::Interstitial, kInterstitial));
  Frames(0.15);
  EXPECT_TRUE(network_.IsReady(AdFormat::Interstitial, kInterstitial));
}

// Registers the placement but ticks no frame, so nothing can have loaded. The refusal is reported
// at once, from within Show, as a VideoFailed with an error code and message, and it does not
// count as shown.
TEST_F(InProcessAdNetworkTest, ShowingWhatIsNotReadyFailsAndShowsNothing) {
  network_.RegisterAutoLoad(AdFormat::Rewarded, {kRewarded});
  network_.Show(AdFormat::Rewarded, kRewarded);
  EXPECT_EQ(EventsOf(AdFormat::Rewarded), std::vector{AdEvent::VideoFailed});
  EXPECT_NE(events_.back().args.errorCode, 0);
  EXPECT_FALSE(events_.back().args.errorMessage.empty());
  EXPECT_FALSE(network_.GetStats().showing.has_value());
  EXPECT_EQ(network_.GetStats().rewardedShown, 0);
  EXPECT_FALSE(OverlayUp());
}

TEST_F(InProcessAdNetworkTest, AnUnavailableFormatNeverLoadsUntilMadeAvailable) {
  network_.SetAvailable(AdFormat::Rewarded, false);
  network_.RegisterAutoLoad(AdFormat::Rewarded, {kRewarded});
  // Five times the rewarded load delay, so a load that was merely late would have happened by now.
  Frames(5);
  EXPECT_FALSE(network_.IsReady(AdFormat::Rewarded, kRewarded));
  EXPECT_EQ(FirstTime(AdFormat::Rewarded, AdEvent::Loaded), -1);
  network_.SetAvailable(AdFormat::Rewarded, true);
  // A placement that was held back is tried again within the reload delay, without being
  // registered a second time.
  Frames(timing_.reloadSeconds + 0.05);
  EXPECT_TRUE(network_.IsReady(AdFormat::Rewarded, kRewarded));

  // Made unavailable once loaded, it reads as not ready, and ready again when allowed.
  network_.SetAvailable(AdFormat::Rewarded, false);
  EXPECT_FALSE(network_.IsReady(AdFormat::Rewarded, kRewarded));
  network_.SetAvailable(AdFormat::Rewarded, true);
  EXPECT_TRUE(network_.IsReady(AdFormat::Rewarded, kRewarded));
}

TEST_F(InProcessAdNetworkTest, TheOverlayTakesEveryPressAndItsCloseButtonEarnsNothingEarly) {
  LoadEverything();
  network_.Show(AdFormat::Rewarded, kRewarded);
  ASSERT_TRUE(OverlayUp());
  EXPECT_EQ(UiPresses::Check(engine_->GetScene(), "Behind"), PressOutcome::Covered);
  // An ad opened right before a level reloads stays up over the new scene.
  engine_->LoadScene(0);
  Frames(0.1);
  ASSERT_TRUE(OverlayUp());
  EXPECT_EQ(UiPresses::Check(engine_->GetScene(), "Behind"), PressOutcome::Covered);

  // Closing at once is not watching: no reward.
  ASSERT_EQ(UiPresses::Press(engine_->GetScene(), "CloseAd"), PressOutcome::Pressed);
  // The events are in the log as soon as the button is pressed, while the overlay's removal is
  // checked only after one more frame.
  EXPECT_EQ(EventsOf(AdFormat::Rewarded), (std::vector{AdEvent::VideoStarted, AdEvent::Closed}));
  Frames(1.0 / 60);
  EXPECT_FALSE(OverlayUp());
  EXPECT_EQ(UiPresses::Check(engine_->GetScene(), "Behind"), PressOutcome::Pressed);

  // Watched to its end, the same button closes a video whose reward has come.
  Frames(timing_.reloadSeconds + 0.05);
  events_.clear();
  network_.Show(AdFormat::Rewarded, kRewarded);
  // 3.05 s, just past the video's length, so VideoEnded and Reward arrive without any press. The
  // ad stays up until it is closed.
  Frames(timing_.rewardedVideoSeconds + 0.05);
  EXPECT_EQ(EventsOf(AdFormat::Rewarded), (std::vector{AdEvent::VideoStarted, AdEvent::VideoEnded, AdEvent::Reward}));
  ASSERT_EQ(UiPresses::Press(engine_->GetScene(), "CloseAd"), PressOutcome::Pressed);
  EXPECT_EQ(EventsOf(AdFormat::Rewarded).back(), AdEvent::Closed);
  // VideoStarted, VideoEnded, Reward and Closed: the press adds only the last, so closing after
  // the reward does not pay twice.
  EXPECT_EQ(EventsOf(AdFormat::Rewarded).size(), 4u);
}

TEST_F(InProcessAdNetworkTest, BannerShowsOnceLoadedAndHides) {
  BannerExtras extras;
  extras.size = {720, 150, true};
  extras.inlineAdaptiveWidth = 720;
  extras.inlineAdaptiveOrientation = "portrait";
  network_.LoadBanner(kBanner, extras);
  // The extras can be read back straight after LoadBanner, before any frame has run.
  EXPECT_EQ(network_.GetStats().bannerExtras.size.width, 720);
  network_.ShowBanner(kBanner, BannerPosition::Bottom);
  EXPECT_FALSE(network_.GetStats().bannerVisible) << "nothing loaded yet";
  // A call counts as a request even if nothing can be shown. After the second call below,
  // bannerShows is still 1, because it counts only the banner that really appeared.
  EXPECT_EQ(network_.GetStats().bannerShowRequests, 1);
  Frames(0.6);
  network_.ShowBanner(kBanner, BannerPosition::Bottom);
  EXPECT_TRUE(network_.GetStats().bannerVisible);
  EXPECT_EQ(network_.GetStats().bannerShows, 1);
  EXPECT_EQ(EventsOf(AdFormat::Banner).back(), AdEvent::Impression);
  network_.HideBanner(kBanner);
  EXPECT_FALSE(network_.GetStats().bannerVisible);
}

TEST_F(InProcessAdNetworkTest, AFailedBannerLoadIsReportedAndNothingShows) {
  // Set before the load starts, so that this load is the one to fail. The source's failure is
  // reported first, then LoadFailed for the banner as a whole.
  network_.FailBannerLoads(true);
  network_.LoadBanner(kBanner, {});
  Frames(1);
  EXPECT_EQ(EventsOf(AdFormat::Banner),
            (std::vector{AdEvent::SourceLoadStarted, AdEvent::SourceLoadFailed, AdEvent::LoadFailed}));
  EXPECT_NE(events_.back().args.errorCode, 0);
  network_.ShowBanner(kBanner, BannerPosition::Bottom);
  EXPECT_FALSE(network_.GetStats().bannerVisible);
  EXPECT_EQ(network_.GetStats().bannerShows, 0);
}

TEST_F(InProcessAdNetworkTest, TheAppKeyIsKeptButNeverLogged) {
  std::vector<std::string> lines;
  // The callback writes to the local `lines`, so capture must be switched off again before this
  // test returns. It is installed ahead of Initialise so that whatever is logged while the key is
  // handed over is seen too.
  Log::SetCapture([&](LogLevel, std::string_view line) { lines.emplace_back(line); });
  network_.Initialise("a6184f20c93b7e", "0123456789abcdef0123456789abcdef");
  LoadEverything();
  network_.Show(AdFormat::Rewarded, kRewarded);
  network_.Complete();
  Log::SetCapture(nullptr);
  EXPECT_EQ(network_.AppId(), "a6184f20c93b7e");
  EXPECT_EQ(network_.GetStats().initialiseCalls, 1);
  // The text searched for is half of the key, which repeats it twice, so a line holding only part
  // of the key would be caught as well.
  for (const std::string& line : lines) EXPECT_EQ(line.find("0123456789abcdef"), std::string::npos) << line;
}

// Checks the exact text, so spacing and key order matter. Quotes inside a value must come out
// escaped, and the error code is written as a number, without quotes.
TEST(AdEventArgsTest, CallbackInfoAndErrorsAreJsonText) {
  AdEventArgs args;
  args.placementId = "p";
  args.callbackInfo = {{"placement_id", "p"}, {"quote", "say \"hi\""}};
  args.errorCode = 7;
  args.errorMessage = "no fill";
  EXPECT_EQ(args.CallbackInfoJson(), R"({"placement_id":"p","quote":"say \"hi\""})");
  EXPECT_EQ(args.ErrorJson(), R"({"code":7,"message":"no fill"})");
}

}  // namespace
}  // namespace qor::engine
