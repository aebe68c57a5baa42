#pragma once
// The narrow interface through which the game reaches an ad network: initialise; a banner loaded
// with extras, shown at the bottom and hidden; auto-loading rewarded video and interstitial
// (register a placement, is ready, show); and per-format events delivered on the main thread.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qor::engine {

enum class AdFormat { Banner, Rewarded, Interstitial };

enum class AdEvent {
  Loaded, LoadFailed, Clicked,
  Impression, AutoRefresh, AutoRefreshFailed, Closed,  // banner (Closed: every format)
  SourceLoadStarted, SourceLoadFilled, SourceLoadFailed, SourceBidStarted, SourceBidFilled, SourceBidFailed,
  VideoStarted, VideoEnded, VideoFailed, Reward,  // rewarded and interstitial videos
  Shown,                                          // interstitial
};

struct AdEventArgs {
  std::string placementId;
  std::map<std::string, std::string> callbackInfo;
  int errorCode = 0;
  std::string errorMessage;
  std::string CallbackInfoJson() const;
  std::string ErrorJson() const;
};

using AdEventHandler = std::function<void(const void* sender, const AdEventArgs& args)>;

struct BannerSize {
  int width = 0;
  int height = 0;
  bool inPixels = true;
};

// The banner request's extras, keyed as the network expects.
struct BannerExtras {
  BannerSize size;
  int inlineAdaptiveWidth = 0;
  std::string inlineAdaptiveOrientation;  // "portrait" or "landscape"
};

enum class BannerPosition { Bottom, Top };

class AdNetwork {
 public:
  virtual ~AdNetwork() = default;
  virtual void Initialise(const std::string& appId, const std::string& appKey) = 0;
  virtual void Subscribe(AdFormat format, AdEvent event, AdEventHandler handler) = 0;
  virtual void LoadBanner(const std::string& placementId, const BannerExtras& extras) = 0;
  virtual void ShowBanner(const std::string& placementId, BannerPosition position) = 0;
  virtual void HideBanner(const std::string& placementId) = 0;
  virtual void RegisterAutoLoad(AdFormat format, const std::vector<std::string>& placementIds) = 0;
  virtual bool IsReady(AdFormat format, const std::string& placementId) = 0;
  virtual void Show(AdFormat format, const std::string& placementId) = 0;
};

// The social network's app-events facility.
class SocialNetwork {
 public:
  virtual ~SocialNetwork() = default;
  virtual bool IsInitialised() const = 0;
  virtual void Initialise(std::function<void()> onInitComplete, std::function<void(bool shown)> onVisibilityChanged) = 0;
  virtual void ActivateApp() = 0;
};

// The process's networks: the in-process ones unless a port installs real ones.
AdNetwork& Ads();
SocialNetwork& Social();
void InstallAdNetwork(std::unique_ptr<AdNetwork> network);
void InstallSocialNetwork(std::unique_ptr<SocialNetwork> network);

}  // namespace qor::engine
