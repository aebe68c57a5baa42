/*
 * Wires the game to the ad network and turns its events into log lines, music ducking and a
 * true-or-false result for a rewarded video. Init subscribes the handlers of the three formats and
 * then asks for ads. ShowRewarded keeps the caller's completion, the Reward event sets
 * rewardEarned_, the Closed event schedules DeliverReward on the scene timer, and DeliverReward
 * hands the result over. The completion and the flag are the state these steps share, and
 * DeliverReward clears both.
 */
#include "startup/ad_manager.h"

#include "core/scene_services.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "startup/scene_timer.h"
#include "startup/startup_settings.h"

namespace Qor {

namespace engine = qor::engine;
using engine::AdEvent;
using engine::AdFormat;

namespace {
constexpr const char* kNotInitialised = "ads: not initialised";
constexpr int kBannerHeight = 150;  // pixels
constexpr float kDeliverDelaySeconds = 0.5f;
}  // namespace

AdManager& AdManager::Instance() {
  if (!instance_) instance_.reset(new AdManager());
  return *instance_;
}

void AdManager::ResetForNewProcess() { instance_.reset(); }

void AdManager::Init() {
  if (initialised_) {
    engine::Log::Info("ads: already initialised");
    return;
  }
  // Set before the set-up calls, so a further Init, even one made from inside them, stops at the
  // check above. Running the set-up twice would subscribe the handlers twice and log their events
  // double.
  initialised_ = true;
  engine::Log::Info("ads: initialising");
  const StartupSettings& settings = StartupSettings::Current();
  engine::Ads().Initialise(settings.AdAppId, settings.AdAppKey);
  SetUpBanner();
  SetUpRewarded();
  SetUpInterstitial();
}


// The handler keeps the handlerName pointer, not a copy of the text, so callers must pass a string
// that outlives the subscription, as the literals here do. withInfo picks between the callback
// JSON and the bare placement id.
void AdManager::LogOnly(AdFormat format, AdEvent event, const char* handlerName, bool withInfo) {
  engine::Ads().Subscribe(format, event, [handlerName, withInfo](const void*, const engine::AdEventArgs& args) {
    if (withInfo) engine::Log::Info("ads: {} {}", handlerName, args.CallbackInfoJson());
    else engine::Log::Info("ads: {} {}", handlerName, args.placementId);
  });
}

// The music steps back while a full-screen ad plays and comes back when it is closed; a video
// that fails to play leaves its ad up until it is closed, so only the close brings it back.
void AdManager::LogAndDuck(AdFormat format, AdEvent event, const char* handlerName, bool withInfo, bool ducked) {
  engine::Ads().Subscribe(format, event, [handlerName, withInfo, ducked](const void*, const engine::AdEventArgs& args) {
    if (withInfo) engine::Log::Info("ads: {} {}", handlerName, args.CallbackInfoJson());
    else engine::Log::Info("ads: {} {}", handlerName, args.placementId);
    engine::Audio::SetMusicDucked(ducked);
  });
}

void AdManager::SubscribeLoadEvents(AdFormat format) {
  engine::AdNetwork& ads = engine::Ads();
  ads.Subscribe(format, AdEvent::Loaded, [this](const void*, const engine::AdEventArgs& a) { OnAdLoaded(a); });
  ads.Subscribe(format, AdEvent::LoadFailed, [](const void*, const engine::AdEventArgs& a) {
    engine::Log::Info("ads: OnAdLoadFailed {} {} {}", a.placementId, a.errorCode, a.errorMessage);
  });
}

void AdManager::SetUpBanner() {
  engine::Log::Info("ads: setting up the banner");
  engine::AdNetwork& ads = engine::Ads();
  SubscribeLoadEvents(AdFormat::Banner);
  LogOnly(AdFormat::Banner, AdEvent::Impression, "OnBannerImpression", false);
  LogOnly(AdFormat::Banner, AdEvent::AutoRefresh, "OnBannerAutoRefresh", false);
  LogOnly(AdFormat::Banner, AdEvent::AutoRefreshFailed, "OnBannerAutoRefreshFailed", false);
  LogOnly(AdFormat::Banner, AdEvent::Clicked, "OnAdClicked", false);
  LogOnly(AdFormat::Banner, AdEvent::Closed, "OnBannerClosed", false);
  static constexpr std::pair<AdEvent, const char*> kSourceEvents[] = {
      {AdEvent::SourceLoadStarted, "startLoadingADSource"}, {AdEvent::SourceLoadFilled, "finishLoadingADSource"},
      {AdEvent::SourceLoadFailed, "failToLoadADSource"},    {AdEvent::SourceBidStarted, "startBiddingADSource"},
      {AdEvent::SourceBidFilled, "finishBiddingADSource"},  {AdEvent::SourceBidFailed, "failBiddingADSource"}};
  // The init-capture name = name copies the pointer into the lambda, since C++17 does not let a
  // lambda capture a structured binding by its plain name.
  for (const auto& [event, name] : kSourceEvents)
    ads.Subscribe(AdFormat::Banner, event, [name = name](const void*, const engine::AdEventArgs&) { engine::Log::Info("ads: {}", name); });

  engine::Engine* current = engine::Engine::CurrentOrNull();
  // Takes the full screen width, for example 1080 on a screen 1080 pixels wide, and 540 when there
  // is no engine to ask.
  const int width = current ? current->Settings().screenWidthPixels : 540;
  engine::BannerExtras extras;
  extras.size = {width, kBannerHeight, true};
  extras.inlineAdaptiveWidth = width;
  extras.inlineAdaptiveOrientation = "portrait";
  // Requested last, so the handlers above are already in place when the load reports success or
  // failure.
  ads.LoadBanner(StartupSettings::Current().BannerPlacementId, extras);
}

void AdManager::SetUpRewarded() {
  engine::Log::Info("ads: setting up the rewarded video");
  engine::AdNetwork& ads = engine::Ads();
  SubscribeLoadEvents(AdFormat::Rewarded);
  LogAndDuck(AdFormat::Rewarded, AdEvent::VideoStarted, "OnRewardedVideoStarted", true, true);
  LogOnly(AdFormat::Rewarded, AdEvent::VideoEnded, "OnRewardedVideoEnded", true);
  ads.Subscribe(AdFormat::Rewarded, AdEvent::VideoFailed, [](const void*, const engine::AdEventArgs& a) {
    engine::Log::Info("ads: OnRewardedVideoFailed {}", a.ErrorJson());
  });
  LogOnly(AdFormat::Rewarded, AdEvent::Clicked, "OnAdClicked", false);
  ads.Subscribe(AdFormat::Rewarded, AdEvent::Reward, [this](const void*, const engine::AdEventArgs& a) { OnRewardEarned(a); });
  ads.Subscribe(AdFormat::Rewarded, AdEvent::Closed, [this](const void*, const engine::AdEventArgs& a) { OnRewardedClosed(a); });
  ads.RegisterAutoLoad(AdFormat::Rewarded, {StartupSettings::Current().RewardedPlacementId});
}

void AdManager::SetUpInterstitial() {
  engine::Log::Info("ads: setting up the interstitial");
  engine::AdNetwork& ads = engine::Ads();
  SubscribeLoadEvents(AdFormat::Interstitial);
  LogOnly(AdFormat::Interstitial, AdEvent::Shown, "OnInterstitialShown", false);
  LogOnly(AdFormat::Interstitial, AdEvent::Clicked, "OnAdClicked", false);
  // Brings the music back after VideoStarted below has ducked it. Shown and VideoEnded leave the
  // music alone, so it stays ducked between the end of the video and the close.
  LogAndDuck(AdFormat::Interstitial, AdEvent::Closed, "OnInterstitialClosed", false, false);
  LogAndDuck(AdFormat::Interstitial, AdEvent::VideoStarted, "OnInterstitialVideoStarted", false, true);
  LogOnly(AdFormat::Interstitial, AdEvent::VideoEnded, "OnInterstitialVideoEnded", false);
  LogOnly(AdFormat::Interstitial, AdEvent::VideoFailed, "OnInterstitialVideoFailed", false);
  ads.RegisterAutoLoad(AdFormat::Interstitial, {StartupSettings::Current().InterstitialPlacementId});
}

// One flag serves the three formats: the first load of whichever kind sets it, and it stays set
// for the life of the manager. ShowBanner and HideBanner test it before they call the network.
void AdManager::OnAdLoaded(const engine::AdEventArgs& args) {
  engine::Log::Info("ads: OnAdLoaded {}", args.placementId);
  adLoaded_ = true;
}

void AdManager::ShowBanner() {
  engine::Log::Info("ads: show banner");
  if (!initialised_) {
    engine::Log::Info(kNotInitialised);
    return;
  }
  if (adLoaded_) {
    engine::Log::Info("ads: showing the banner at the bottom");
    engine::Ads().ShowBanner(StartupSettings::Current().BannerPlacementId, engine::BannerPosition::Bottom);
  }
}

void AdManager::HideBanner() {
  engine::Log::Info("ads: hide banner");
  if (!initialised_) {
    engine::Log::Info(kNotInitialised);
    return;
  }
  if (adLoaded_) {
    engine::Log::Info("ads: hiding the banner");
    engine::Ads().HideBanner(StartupSettings::Current().BannerPlacementId);
  }
}

bool AdManager::IsRewardedReady() {
  engine::Log::Info("ads: is the rewarded video ready");
  if (!initialised_) {
    engine::Log::Info(kNotInitialised);
    return false;
  }
  return engine::Ads().IsReady(AdFormat::Rewarded, StartupSettings::Current().RewardedPlacementId);
}

bool AdManager::IsInterstitialReady() {
  engine::Log::Info("ads: is the interstitial ready");
  if (!initialised_) {
    engine::Log::Info(kNotInitialised);
    return false;
  }
  return engine::Ads().IsReady(AdFormat::Interstitial, StartupSettings::Current().InterstitialPlacementId);
}

// The completion must hold a callable, as the refusing paths call it without a check. They do so
// before ShowRewarded returns, while a shown video answers later through DeliverReward, so callers
// must cope with both timings.
void AdManager::ShowRewarded(Completion completion) {
  engine::Log::Info("ads: show rewarded video");
  if (!initialised_) {
    engine::Log::Info(kNotInitialised);
    completion(false);
    return;
  }
  if (IsRewardedReady()) {
    // An outcome whose delivery was lost with its scene (a reload within the half second) must
    // not carry over: this video earns its own reward or none.
    rewardEarned_ = false;
    // Stored before Show, so that the Closed event finds it however soon it comes.
    rewardCallback_ = std::move(completion);
    engine::Ads().Show(AdFormat::Rewarded, StartupSettings::Current().RewardedPlacementId);
  } else {
    completion(false);
    engine::Log::Info("ads: no rewarded video ready");
  }
}

void AdManager::ShowInterstitial() {
  engine::Log::Info("ads: show interstitial");
  if (!initialised_) {
    engine::Log::Info(kNotInitialised);
    return;
  }
  if (IsInterstitialReady()) engine::Ads().Show(AdFormat::Interstitial, StartupSettings::Current().InterstitialPlacementId);
  else engine::Log::Info("ads: no interstitial ready");
}

void AdManager::OnRewardEarned(const engine::AdEventArgs& args) {
  engine::Log::Info("ads: OnRewardEarned {}", args.CallbackInfoJson());
  rewardEarned_ = true;
}

void AdManager::OnRewardedClosed(const engine::AdEventArgs& args) {
  engine::Log::Info("ads: OnRewardedClosed {}", args.CallbackInfoJson());
  engine::Audio::SetMusicDucked(false);
  // A pending completion is answered even when no reward was earned, so the caller also learns of
  // a false. DeliverReward reads the flag again, so a Reward event that arrives after Closed but
  // within the delay still counts.
  if (rewardCallback_) {
    engine::Log::Info("ads: reward earned {}", rewardEarned_);
    // The action looks the manager up when it runs instead of capturing this, so it holds no
    // pointer to a manager that ResetForNewProcess has dropped.
    if (SceneTimer* timer = SceneServices::Find<SceneTimer>())
      timer->RunAfter(kDeliverDelaySeconds, [] { AdManager::Instance().DeliverReward(); });
  } else {
    rewardEarned_ = false;
  }
}

void AdManager::DeliverReward() {
  // A second delivery for one video finds nothing pending and calls nothing.
  if (!rewardCallback_) return;
  // Both fields are cleared before the call, since the completion may itself call ShowRewarded;
  // clearing afterwards would wipe the callback just stored. The explicit nullptr is needed
  // because a moved-from std::function is not guaranteed to be empty.
  Completion completion = std::move(rewardCallback_);
  const bool earned = rewardEarned_;
  rewardCallback_ = nullptr;
  rewardEarned_ = false;
  completion(earned);
}

}  // namespace Qor
