/*
 * Keeps the installed ad and social networks in two slots and simulates an ad network on game
 * time. Loading calls store a due time per format, AfterFrame turns a due load into a ready ad or
 * a loaded banner, and Show uses up the ready ad and opens an overlay in the scene. Complete,
 * Close and Fail then act on the ad named by stats_.showing, and Close queues the next load of a
 * registered format. Outcomes reach subscribers through Raise, synchronously, so handlers run
 * inside the call that caused the event. AttachTo must have registered the network with an engine
 * for that engine to drive AfterFrame.
 */
#include "platform/in_process_ad_network.h"

#include <nlohmann/json.hpp>

#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace qor::engine {

namespace {
// Built on first use, so an in-process network is there even if nothing was installed.
std::unique_ptr<AdNetwork>& AdSlot() {
  static std::unique_ptr<AdNetwork> network = std::make_unique<InProcessAdNetwork>();
  return network;
}
std::unique_ptr<SocialNetwork>& SocialSlot() {
  static std::unique_ptr<SocialNetwork> network = std::make_unique<InProcessSocialNetwork>();
  return network;
}
const char* FormatName(AdFormat f) {
  switch (f) {
    case AdFormat::Banner: return "banner";
    case AdFormat::Rewarded: return "rewarded";
    case AdFormat::Interstitial: return "interstitial";
  }
  return "?";
}
}  // namespace

AdNetwork& Ads() { return *AdSlot(); }
SocialNetwork& Social() { return *SocialSlot(); }
// The network held before is destroyed here, so references taken from Ads() or InProcessAds() do
// not survive the call. The new one must not be null, as Ads() dereferences the slot unchecked.
void InstallAdNetwork(std::unique_ptr<AdNetwork> network) { AdSlot() = std::move(network); }
void InstallSocialNetwork(std::unique_ptr<SocialNetwork> network) { SocialSlot() = std::move(network); }
InProcessAdNetwork* InProcessAds() { return dynamic_cast<InProcessAdNetwork*>(AdSlot().get()); }
InProcessSocialNetwork* InProcessSocial() { return dynamic_cast<InProcessSocialNetwork*>(SocialSlot().get()); }

std::string AdEventArgs::CallbackInfoJson() const {
  // Starting from an explicit object makes an empty callbackInfo print as {} rather than null.
  nlohmann::json j = nlohmann::json::object();
  for (const auto& [k, v] : callbackInfo) j[k] = v;
  return j.dump();
}

std::string AdEventArgs::ErrorJson() const {
  // The list of string-keyed pairs becomes a JSON object, for example {"code":1,"message":"no ad
  // ready"}.
  return nlohmann::json{{"code", errorCode}, {"message", errorMessage}}.dump();
}

InProcessAdNetwork::InProcessAdNetwork(InProcessAdTiming timing) : timing_(timing) {}

InProcessAdNetwork::~InProcessAdNetwork() {
  // The pointer is compared before it is used: an engine that is no longer the current one may be
  // gone, so it is left alone.
  if (engine_ && Engine::CurrentOrNull() == engine_) engine_->RemoveSystem(this);
}

void InProcessAdNetwork::AttachTo(Engine& engine) {
  // Attaching twice to the same engine must not register the system twice, or AfterFrame would run
  // twice a frame.
  if (engine_ == &engine) return;
  if (engine_ && Engine::CurrentOrNull() == engine_) engine_->RemoveSystem(this);
  engine_ = &engine;
  engine.AddSystem(this);
}

// Reads the current engine's clock, not engine_'s. With no engine, time stands at 0.
double InProcessAdNetwork::Now() const {
  Engine* current = Engine::CurrentOrNull();
  return current ? current->GetTime().time : 0.0;
}

void InProcessAdNetwork::Initialise(const std::string& appId, const std::string& appKey) {
  appId_ = appId;
  appKey_ = appKey;
  stats_.initialised = true;
  ++stats_.initialiseCalls;
  Log::Info("ad network: initialised for app {}", appId);
}

void InProcessAdNetwork::Subscribe(AdFormat format, AdEvent event, AdEventHandler handler) {
  handlers_[{static_cast<int>(format), static_cast<int>(event)}].push_back(std::move(handler));
}

size_t InProcessAdNetwork::HandlerCount() const {
  size_t n = 0;
  for (const auto& [key, list] : handlers_) n += list.size();
  return n;
}

void InProcessAdNetwork::Raise(AdFormat format, AdEvent event, const AdEventArgs& args) {
  auto it = handlers_.find({static_cast<int>(format), static_cast<int>(event)});
  if (it == handlers_.end()) return;
  // The copy keeps the loop valid when push_back reallocates the list. A handler added during an
  // event first hears the next one.
  const auto handlers = it->second;  // a handler may subscribe more
  for (const auto& h : handlers) h(this, args);
}

AdEventArgs InProcessAdNetwork::ArgsFor(AdFormat format) const {
  AdEventArgs args;
  args.placementId = formats_[static_cast<int>(format)].placementId;
  args.callbackInfo = {{"placement_id", args.placementId}, {"format", FormatName(format)}, {"network", "in-process"}};
  return args;
}

// Replaces any load still pending for the format and withdraws a ready ad. At time 10 with a delay
// of 1.5, the ad is due at 11.5.
void InProcessAdNetwork::ScheduleLoad(AdFormat format, double delay) {
  FormatState& s = State(format);
  s.ready = false;
  s.readyAt = Now() + delay;
}

void InProcessAdNetwork::LoadBanner(const std::string& placementId, const BannerExtras& extras) {
  State(AdFormat::Banner).placementId = placementId;
  stats_.bannerExtras = extras;
  Raise(AdFormat::Banner, AdEvent::SourceLoadStarted, ArgsFor(AdFormat::Banner));
  ScheduleLoad(AdFormat::Banner, timing_.bannerLoadSeconds);
}

void InProcessAdNetwork::ShowBanner(const std::string&, BannerPosition) {
  ++stats_.bannerShowRequests;
  // The request is counted but not remembered, so the caller has to call again once the banner has
  // loaded.
  if (!stats_.bannerLoaded) return;  // nothing to show yet; a real network would show it once it arrives
  stats_.bannerVisible = true;
  ++stats_.bannerShows;
  Raise(AdFormat::Banner, AdEvent::Impression, ArgsFor(AdFormat::Banner));
}

void InProcessAdNetwork::HideBanner(const std::string&) { stats_.bannerVisible = false; }

void InProcessAdNetwork::RegisterAutoLoad(AdFormat format, const std::vector<std::string>& placementIds) {
  if (placementIds.empty()) return;
  FormatState& s = State(format);
  // Only the first placement is used; the others are ignored.
  s.placementId = placementIds.front();
  s.registered = true;
  ScheduleLoad(format, format == AdFormat::Rewarded ? timing_.rewardedLoadSeconds : timing_.interstitialLoadSeconds);
}

// Leaves out whether an ad is on screen; IsReady adds that, so two ads never overlap.
bool InProcessAdNetwork::ReadyNow(AdFormat format) const {
  const FormatState& s = formats_[static_cast<int>(format)];
  return s.ready && s.available;
}

bool InProcessAdNetwork::IsReady(AdFormat format, const std::string&) { return ReadyNow(format) && !stats_.showing; }

void InProcessAdNetwork::SetAvailable(AdFormat format, bool available) {
  FormatState& s = State(format);
  s.available = available;
  // A load that fell due while unavailable keeps its readyAt and finishes in the next AfterFrame.
  // A new one is queued only when none is pending, which a negative readyAt marks.
  if (available && s.registered && !s.ready && s.readyAt < 0) ScheduleLoad(format, timing_.reloadSeconds);
}

void InProcessAdNetwork::Show(AdFormat format, const std::string&) {
  if (!IsReady(format, {})) {
    AdEventArgs args = ArgsFor(format);
    args.errorCode = 1;
    args.errorMessage = "no ad ready";
    Raise(format, AdEvent::VideoFailed, args);
    return;
  }
  FormatState& s = State(format);
  // The ad is spent before any event goes out, so a handler asking IsReady already gets false.
  s.ready = false;
  s.readyAt = -1;
  stats_.showing = format;
  rewardEarned_ = false;
  showStartedAt_ = Now();
  if (format == AdFormat::Rewarded) ++stats_.rewardedShown;
  if (format == AdFormat::Interstitial) {
    ++stats_.interstitialsShown;
    // Interstitial subscribers hear Shown before the overlay exists, and VideoStarted after it.
    Raise(format, AdEvent::Shown, ArgsFor(format));
  }
  OpenOverlay(format);
  Raise(format, AdEvent::VideoStarted, ArgsFor(format));
}

bool InProcessAdNetwork::Complete() {
  if (!stats_.showing) return false;
  const AdFormat format = *stats_.showing;
  // If AfterFrame has already granted the reward, the end events are skipped and this only closes,
  // so one show never pays twice.
  if (!rewardEarned_) {
    rewardEarned_ = true;
    Raise(format, AdEvent::VideoEnded, ArgsFor(format));
    if (format == AdFormat::Rewarded) Raise(format, AdEvent::Reward, ArgsFor(format));
  }
  return Close();
}

bool InProcessAdNetwork::Close() {
  if (!stats_.showing) return false;
  const AdFormat format = *stats_.showing;
  // Cleared before Closed is raised, so a handler that calls Close again gets false instead of
  // recursing.
  stats_.showing.reset();
  CloseOverlay();
  // Closed at 20 with a reload time of 1, the next ad is due at 21.
  if (State(format).registered) ScheduleLoad(format, timing_.reloadSeconds);
  Raise(format, AdEvent::Closed, ArgsFor(format));
  return true;
}

bool InProcessAdNetwork::Fail() {
  if (!stats_.showing) return false;
  AdEventArgs args = ArgsFor(*stats_.showing);
  args.errorCode = 2;
  args.errorMessage = "video failed to play";
  // stats_.showing is left set, so the ad still has to be closed before another can show.
  Raise(*stats_.showing, AdEvent::VideoFailed, args);
  return true;
}

void InProcessAdNetwork::AfterFrame(float) {
  const double now = Now();
  // AdFormat values index formats_ directly, so they must stay within 0 to 2.
  for (int i = 0; i < 3; ++i) {
    const auto format = static_cast<AdFormat>(i);
    FormatState& s = formats_[i];
    // The small tolerance absorbs rounding in the clock: a load due at 11 counts as due at
    // 10.99999995.
    if (s.readyAt < 0 || now + 1e-7 < s.readyAt || !s.available) continue;
    // Cleared before the events, so a handler that starts a new load, such as a retry after
    // LoadFailed, does not have its due time wiped.
    s.readyAt = -1;
    if (format == AdFormat::Banner) {
      if (bannerFails_) {
        AdEventArgs args = ArgsFor(format);
        args.errorCode = 3;
        args.errorMessage = "no banner fill";
        Raise(format, AdEvent::SourceLoadFailed, args);
        Raise(format, AdEvent::LoadFailed, args);
        continue;
      }
      stats_.bannerLoaded = true;
      Raise(format, AdEvent::SourceLoadFilled, ArgsFor(format));
    } else {
      s.ready = true;
    }
    Raise(format, AdEvent::Loaded, ArgsFor(format));
  }
  // A rewarded video watched to its end earns its reward; the viewer still closes it.
  if (stats_.showing == AdFormat::Rewarded && !rewardEarned_ && now - showStartedAt_ >= timing_.rewardedVideoSeconds) {
    // Set first, so a handler that calls Complete does not raise the reward again. Shown at 30
    // with a 5 second video, it is earned in the first frame at or after 35.
    rewardEarned_ = true;
    Raise(AdFormat::Rewarded, AdEvent::VideoEnded, ArgsFor(AdFormat::Rewarded));
    Raise(AdFormat::Rewarded, AdEvent::Reward, ArgsFor(AdFormat::Rewarded));
  }
}

void InProcessAdNetwork::OpenOverlay(AdFormat format) {
  Engine* engine = Engine::CurrentOrNull();
  // Without an engine there is no overlay, yet the ad still counts as showing and can be completed
  // or closed by call.
  if (!engine) return;
  Scene& scene = engine->GetScene();
  // The overlay outlives a scene load: an interstitial opens right before the level reloads.
  GameObject& root = scene.CreateObject("AdOverlay");
  scene.KeepAcrossLoads(root);
  // The root sits at the canvas centre; the title and button positions below are offsets from it.
  root.GetTransform().SetPosition({kCanvasWidth / 2, kCanvasHeight / 2, 0});
  root.AddComponent<UiRect>().size = {kCanvasWidth, kCanvasHeight};
  root.AddComponent<Image>().color = {0.05f, 0.06f, 0.1f, 0.94f};
  root.AddComponent<Overlay>();
  GameObject& title = scene.CreateObject("AdTitle", &root.GetTransform());
  title.GetTransform().SetLocalPosition({0, -120, 0});
  title.AddComponent<UiRect>().size = {480, 60};
  auto& label = title.AddComponent<Label>();
  label.text = format == AdFormat::Rewarded ? "Rewarded video" : "Advertisement";
  label.pixelHeight = 40;
  GameObject& close = scene.CreateObject("AdClose", &root.GetTransform());
  close.GetTransform().SetLocalPosition({0, 220, 0});
  close.AddComponent<UiRect>().size = {220, 72};
  close.AddComponent<Image>().color = {0.95f, 0.75f, 0.2f, 1};
  auto& button = close.AddComponent<Button>();
  button.handler = "CloseAd";
  // Closing is not watching: the reward comes only once the video has played its full length.
  button.onClick = [this] { Close(); };
  auto& closeLabel = close.AddComponent<Label>();
  closeLabel.text = "Close";
  closeLabel.pixelHeight = 32;
  closeLabel.color = {0.15f, 0.1f, 0.05f, 1};
  overlay_ = &root;
}

void InProcessAdNetwork::CloseOverlay() {
  // Hidden at once, so a closed ad takes no press or key from the rest of its frame; the object
  // itself goes at the end of the frame.
  if (GameObject* root = overlay_.Get()) {
    root->SetActive(false);
    root->GetScene().Destroy(*root);
  }
  overlay_.Reset();
}

// The completion callback runs even when initialisation is set to fail, so callers must check
// IsInitialised(). The second callback is never called.
void InProcessSocialNetwork::Initialise(std::function<void()> onInitComplete, std::function<void(bool)>) {
  ++initialisations_;
  initialised_ = !failInit_;
  if (onInitComplete) onInitComplete();
}

}  // namespace qor::engine
