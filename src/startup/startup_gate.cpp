/*
 * Decides whether monetisation runs and starts it when the answer is yes. OnWake keeps a single
 * gate alive across scene loads, then either goes by the stored mark or starts CheckServer. That
 * routine sends the request, waits across frames and passes the result to HandleAnswer, which
 * reads the answer or, after a failed request, schedules ReCallCheckServer. Both ways to a yes set
 * AppFlags::AdsEnabled first and meet in EnableMonetisation.
 */
#include "startup/startup_gate.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/game_store.h"
#include "core/save_keys.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/json_record.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/version_number.h"
#include "startup/ad_manager.h"
#include "startup/analytics_starter.h"
#include "startup/app_flags.h"
#include "startup/startup_settings.h"
#include "startup/switch_answer.h"

namespace Qor {

namespace engine = qor::engine;

namespace {
constexpr int kTargetFrameRate = 60;
constexpr float kRetrySeconds = 1.0f;
constexpr size_t kLoggedBodyChars = 300;  // a log line carries the start of a long body only
}  // namespace

const char* ToString(SwitchState state) {
  // There is no default case, so a compiler that checks enum switches can point out a state added
  // without its text; the return below covers values outside the enum.
  switch (state) {
    case SwitchState::Idle: return "idle";
    case SwitchState::Requesting: return "requesting";
    case SwitchState::WaitingToRetry: return "waiting_to_retry";
    case SwitchState::GaveUp: return "gave_up";
    case SwitchState::AnsweredOff: return "off";
    case SwitchState::Ended: return "ended";
    case SwitchState::On: return "on";
  }
  return "?";
}

StartupGate::StartupGate() : markKey_(SaveKeys::kMonetisationMark) {
  // Created holding one listener that does nothing, so a raise always has a listener.
  doNothing_ = adsEnabled.Add([] {});
}

void StartupGate::OnWake() {
  // A copy leaves before any set-up, so it neither sends a second request nor replaces instance_.
  // The comparison with this lets the registered gate itself pass.
  if (StartupGate* instance = instance_.Get(); instance && instance != this) {
    engine::Log::Info("{}: a start-up object already runs; removing this copy", kLogTag);
    SetEnabled(false);
    GetScene().Destroy(*this);
    return;
  }
  GetScene().KeepAcrossLoads(Object());
  instance_ = this;
  engine::Log::SetEnabled(AppFlags::LogEnabled);
  GetEngine().Settings().targetFrameRate = kTargetFrameRate;
  // An address that is not one is said at start, whether or not this run would ask it: the
  // HTTP library would otherwise guess an address out of it and send the request there.
  const bool addressUsable = CheckAddressFormat();
  if (Store().GetInt(markKey_, 0) == 1) {
    engine::Log::Info("{}: monetisation mark found", kLogTag);
    // Set before the call, because EnableMonetisation returns at once while the flag is false.
    AppFlags::AdsEnabled = true;
    EnableMonetisation();
  } else if (addressUsable) {
    StartRoutine(CheckServer());
  } else {
    // As a check that got no answer: nothing retried, nothing stored.
    engine::Log::Info("{}: no request made; monetisation stays off this run", kLogTag);
    state_ = SwitchState::GaveUp;
  }
  engine::Log::Info("{}: awake", kLogTag);
}

bool StartupGate::CheckAddressFormat() {
  const StartupSettings& settings = StartupSettings::Current();
  // An empty problem means the format is usable. A bad one stops only the request: with the mark
  // stored, OnWake still starts monetisation.
  const std::string problem = AddressFormatProblem(settings.CheckAddressFormat);
  if (problem.empty()) return true;
  // Quoted short and without control characters, which a terminal would act on.
  std::string shown = engine::ShortenedText(settings.CheckAddressFormat, kLoggedBodyChars);
  // As unsigned bytes: char is signed on amd64 and unsigned on arm64, and UTF-8's bytes stay.
  std::replace_if(shown.begin(), shown.end(), [](unsigned char c) { return c < ' ' || c == 0x7F; }, '?');
  const std::string text = fmt::format(
      "the remote switch address format \"{}\" ({}) cannot be used: {}; the switch is not asked", shown,
      settings.checkAddressOrigin, problem);
  engine::Log::Error("{}: {}", kLogTag, text);
  engine::Log::UserMessage(text);
  return false;
}

engine::Routine StartupGate::CheckServer() {
  engine::Log::Info("{}: checking the remote switch", kLogTag);
  ++attempts_;
  const StartupSettings& settings = StartupSettings::Current();
  // A local of the coroutine, so the text survives the wait and can still be passed to
  // HandleAnswer.
  const std::string address = settings.CheckAddress();
  engine::Log::Info("{}: request {}", kLogTag, address);
  if (!http_) http_ = std::make_unique<engine::HttpClient>(settings.networkMode);
  engine::HttpOptions options;
  options.timeoutSeconds = settings.requestTimeoutSeconds;
  const engine::RequestId request = http_->Get(address, options);
  state_ = SwitchState::Requesting;
  // Polled once per frame: the request never blocks a frame.
  co_await engine::Until([this, request] {
    http_->Poll();
    return http_->IsDone(request);
  });
  HandleAnswer(http_->Take(request), address);
}

// Only a connection or protocol error leads to a retry. Any other outcome counts as an answer and
// ends the asking, even when its body is unusable: the state then stays Ended, and becomes On or
// AnsweredOff only once the body and both versions have parsed.
void StartupGate::HandleAnswer(const engine::HttpResult& result, const std::string& address) {
  if (result.outcome == engine::HttpOutcome::ConnectionError || result.outcome == engine::HttpOutcome::ProtocolError) {
    engine::Log::Error("{} remote switch request failed: {}", result.errorText, address);
    state_ = SwitchState::WaitingToRetry;
    RunLater(&StartupGate::ReCallCheckServer, kRetrySeconds);
    return;
  }
  state_ = SwitchState::Ended;
  engine::Log::Info("{}: remote switch answered", kLogTag);
  engine::Log::Info("{}: body {}", kLogTag, result.body.substr(0, kLoggedBodyChars));
  std::string why;
  const std::optional<SwitchAnswer> info = SwitchAnswer::FromJson(result.body, &why);
  if (!info) {
    engine::Log::Info("{}: the answer is not one JSON object ({}); monetisation stays off", kLogTag, why);
    return;
  }
  // Published before the versions are checked, so it is set even when one of them does not parse
  // and monetisation stays off.
  AppFlags::ServerInfo = std::make_shared<const SwitchAnswer>(*info);
  const auto serverVersion = engine::ParseVersion(info->version);
  const auto appVersion = engine::ParseVersion(GetEngine().Settings().versionText);
  // Both versions have to parse, but they are not compared with each other: openAd alone decides
  // below.
  if (!serverVersion || !appVersion) {
    engine::Log::Info("{}: a version does not parse (app '{}', server '{}'); monetisation stays off", kLogTag,
                      GetEngine().Settings().versionText, info->version);
    return;
  }
  engine::Log::Info("{}: app version {}, server version {}", kLogTag, appVersion->ToString(), serverVersion->ToString());
  engine::Log::Info("{}: appName {}", kLogTag, info->appName);
  engine::Log::Info("{}: version {}", kLogTag, info->version);
  engine::Log::Info("{}: openAd {}", kLogTag, info->openAd);
  AppFlags::AdsEnabled = info->openAd;
  engine::Log::Info("{}: AdsEnabled {}", kLogTag, AppFlags::AdsEnabled);
  state_ = AppFlags::AdsEnabled ? SwitchState::On : SwitchState::AnsweredOff;
  if (AppFlags::AdsEnabled) {
    // A yes is stored, so later runs skip the request. A no is not stored, so the next run asks
    // again.
    Store().SetInt(markKey_, 1);
    EnableMonetisation();
  }
}

void StartupGate::ReCallCheckServer() {
  engine::Log::Info("{}: retrying the remote switch", kLogTag);
  // CheckServer has already counted the request that failed, so the limit includes the first one:
  // with a limit of 3, the third failure compares 3 < 3 and gives up.
  if (attempts_ < maxAttempts_) {
    StartRoutine(CheckServer());
    return;
  }
  engine::Log::Info("{}: no answer after {} requests; monetisation stays off this run", kLogTag, attempts_);
  state_ = SwitchState::GaveUp;
}

void StartupGate::EnableMonetisation() {
  engine::Log::Info("{}: enable monetisation", kLogTag);
  if (!AppFlags::AdsEnabled) return;
  state_ = SwitchState::On;
  engine::Log::Info("{}: starting ads and analytics", kLogTag);
  AdManager::Instance().Init();
  AnalyticsStarter::Instance().Activate();
  // Raised last, so listeners find the ad manager initialised and activation already requested.
  adsEnabled.Raise();
}

}  // namespace Qor
