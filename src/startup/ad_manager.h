#pragma once
// The game's only contact with the ad network: initialises it once monetisation is on, and
// offers banner, interstitial and rewarded video. Until Init has run every operation only logs,
// and a rewarded video completes at once with false.

#include <functional>
#include <memory>

#include "platform/ad_network.h"

namespace Qor {

class AdManager {
 public:
  using Completion = std::function<void(bool earned)>;

  // The manager, created on first use (creation calls nothing in the network).
  static AdManager& Instance();
  static void ResetForNewProcess();

  void Init();
  void ShowBanner();
  void HideBanner();
  void ShowInterstitial();
  void ShowRewarded(Completion completion);
  bool IsRewardedReady();
  bool IsInterstitialReady();
  void DeliverReward();

  bool Initialised() const { return initialised_; }
  bool AdLoaded() const { return adLoaded_; }
  bool RewardPending() const { return static_cast<bool>(rewardCallback_); }
  bool RewardEarned() const { return rewardEarned_; }

 private:
  AdManager() = default;
  // Every format reports its loads the same way: a load marks ads as loaded, a failure is logged.
  void SubscribeLoadEvents(qor::engine::AdFormat format);
  void SetUpBanner();
  void SetUpRewarded();
  void SetUpInterstitial();
  // Subscribes a handler that only writes its log line.
  void LogOnly(qor::engine::AdFormat format, qor::engine::AdEvent event, const char* handlerName, bool withInfo);
  void LogAndDuck(qor::engine::AdFormat format, qor::engine::AdEvent event, const char* handlerName, bool withInfo,
                  bool ducked);
  void OnAdLoaded(const qor::engine::AdEventArgs& args);
  void OnRewardEarned(const qor::engine::AdEventArgs& args);
  void OnRewardedClosed(const qor::engine::AdEventArgs& args);

  Completion rewardCallback_;
  bool rewardEarned_ = false;
  bool adLoaded_ = false;
  bool initialised_ = false;
  static inline std::unique_ptr<AdManager> instance_;
};

}  // namespace Qor
