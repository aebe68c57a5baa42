#pragma once
// An ad network that runs inside the game: ads load after a short delay of game time and show
// as a full-screen overlay with a close button that takes every press until it is closed. It is
// what desktop builds and tests use, and it can be driven from outside (complete, close, fail,
// not ready) like a real network's outcomes.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ad_network.h"
#include "platform/engine.h"
#include "platform/ref.h"

namespace qor::engine {

class GameObject;

struct InProcessAdTiming {
  double bannerLoadSeconds = 1.0;
  double rewardedLoadSeconds = 1.5;
  double interstitialLoadSeconds = 2.0;
  double reloadSeconds = 1.0;        // after a show, until the next ad of the format is ready
  double rewardedVideoSeconds = 5.0;  // watched this long, the reward is earned
};

class InProcessAdNetwork : public AdNetwork, public SceneSystem {
 public:
  explicit InProcessAdNetwork(InProcessAdTiming timing = {});
  ~InProcessAdNetwork() override;

  void Initialise(const std::string& appId, const std::string& appKey) override;
  void Subscribe(AdFormat format, AdEvent event, AdEventHandler handler) override;
  void LoadBanner(const std::string& placementId, const BannerExtras& extras) override;
  void ShowBanner(const std::string& placementId, BannerPosition position) override;
  void HideBanner(const std::string& placementId) override;
  void RegisterAutoLoad(AdFormat format, const std::vector<std::string>& placementIds) override;
  bool IsReady(AdFormat format, const std::string& placementId) override;
  void Show(AdFormat format, const std::string& placementId) override;

  // Outcomes of the ad on screen, as a viewer or a driver decides them.
  bool Complete();  // reward (rewarded video), then close
  bool Close();     // closed before the end
  bool Fail();      // the video fails to play; the overlay stays until closed
  // Whether a format can become ready at all (false: it never loads, like an empty fill).
  void SetAvailable(AdFormat format, bool available);
  void FailBannerLoads(bool fail) { bannerFails_ = fail; }

  // Attaches to the running engine so that loads follow its game time.
  void AttachTo(Engine& engine);
  void AfterFrame(float dt) override;

  struct Stats {
    bool initialised = false;
    int initialiseCalls = 0;
    bool bannerLoaded = false;
    bool bannerVisible = false;
    int bannerShowRequests = 0;  // ShowBanner calls, shown or not
    int bannerShows = 0;
    int interstitialsShown = 0;
    int rewardedShown = 0;
    std::optional<AdFormat> showing;
    BannerExtras bannerExtras;
  };
  const Stats& GetStats() const { return stats_; }
  bool ReadyNow(AdFormat format) const;
  size_t HandlerCount() const;
  const std::string& AppId() const { return appId_; }

 private:
  struct FormatState {
    std::string placementId;
    bool registered = false;
    bool available = true;
    bool ready = false;
    double readyAt = -1;
  };
  void Raise(AdFormat format, AdEvent event, const AdEventArgs& args);
  AdEventArgs ArgsFor(AdFormat format) const;
  void ScheduleLoad(AdFormat format, double delay);
  double Now() const;
  void OpenOverlay(AdFormat format);
  void CloseOverlay();
  FormatState& State(AdFormat format) { return formats_[static_cast<int>(format)]; }

  InProcessAdTiming timing_;
  Engine* engine_ = nullptr;
  std::string appId_;
  std::string appKey_;  // never logged or shown
  std::map<std::pair<int, int>, std::vector<AdEventHandler>> handlers_;
  std::array<FormatState, 3> formats_;
  Stats stats_;
  bool bannerFails_ = false;
  bool rewardEarned_ = false;
  double showStartedAt_ = 0;
  Ref<GameObject> overlay_;
};

// The in-process network when it is the one installed, else null.
InProcessAdNetwork* InProcessAds();

class InProcessSocialNetwork : public SocialNetwork {
 public:
  bool IsInitialised() const override { return initialised_; }
  void Initialise(std::function<void()> onInitComplete, std::function<void(bool)> onVisibilityChanged) override;
  void ActivateApp() override { ++activations_; }
  void FailInitialisation(bool fail) { failInit_ = fail; }
  int Initialisations() const { return initialisations_; }
  int Activations() const { return activations_; }
  void Reset() { *this = InProcessSocialNetwork(); }

 private:
  bool initialised_ = false;
  bool failInit_ = false;
  int initialisations_ = 0;
  int activations_ = 0;
};

InProcessSocialNetwork* InProcessSocial();

}  // namespace qor::engine
