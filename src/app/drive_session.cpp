#include "app/drive_session.h"

#include <chrono>
#include <cmath>
#include <thread>

#include <fmt/format.h>

#include "app/game_probe.h"
#include "platform/in_process_ad_network.h"
#include "platform/ui.h"
#include "startup/startup_gate.h"

namespace Qor::App {

namespace engine = qor::engine;
using nlohmann::json;

namespace {
json Refused(std::string error) { return {{"ok", false}, {"error", std::move(error)}}; }
// An ad takes presses and keys (all but the mute key) while it is up, as it does for a player.
constexpr const char* kAdShowingError = "an ad is showing; answer it first, e.g. {\"cmd\":\"ad\",\"action\":\"complete\"}";
}  // namespace

json DriveSession::Handle(std::string_view line) {
  if (finished_) return Refused("the session has ended");
  DriveParse parsed = ParseDriveCommand(line);
  if (!parsed.command) return Refused(std::move(parsed.error));
  json answer = Run(*parsed.command);
  if (!finished_ && game_->Halted()) {
    // Frames do nothing any more: nothing can be driven.
    finished_ = true;
    exitCode_ = 1;
    return Refused("the game cannot go on: " + game_->HaltReason());
  }
  return answer;
}

void DriveSession::Frame() {
  const StartupGate* gate = StartupGate::Instance();
  if (gate && gate->State() == SwitchState::Requesting)
    std::this_thread::sleep_for(std::chrono::duration<double>(Game::kFrameSeconds));
  game_->Frame();
}

template <class Pred>
bool DriveSession::RunFrames(Pred done, double seconds) {
  const int frames = static_cast<int>(std::llround(seconds / Game::kFrameSeconds));
  for (int i = 0; i < frames; ++i) {
    if (done()) return true;
    Frame();
  }
  return done();
}

json DriveSession::Done() const { return {{"ok", true}, {"time", game_->GetEngine().GetTime().time}}; }

json DriveSession::Run(const DriveCommand& command) {
  const GameProbe probe(*game_);
  switch (command.kind) {
    case DriveCommandKind::Press: return Press(command.button);
    case DriveCommandKind::Key:
      // The mute key is the one an ad lets through, as the window's keyboard does.
      if (command.key != engine::kKeyThroughOverlays && AdInTheWay()) return Refused(kAdShowingError);
      game_->GetEngine().GetInput().PressKey(command.key, command.seconds);
      Frame();
      return Done();
    case DriveCommandKind::Advance:
      RunFrames([] { return false; }, command.seconds);
      return Done();
    case DriveCommandKind::Until: {
      const bool reached = RunFrames([&] { return probe.Holds(command.what); }, command.seconds);
      json answer = Done();
      answer["reached"] = reached;
      return answer;
    }
    case DriveCommandKind::Ad: return Ad(command);
    case DriveCommandKind::State: {
      json answer = {{"ok", true}};
      answer.update(probe.State());
      return answer;
    }
    case DriveCommandKind::Restart: return Restart();
    case DriveCommandKind::Quit:
      finished_ = true;
      return Done();
  }
  return Refused("unknown command");
}

bool DriveSession::AdInTheWay() {
  return GameProbe(*game_).AdShowing() || engine::UiPresses::OverlayUp(game_->GetScene());
}

json DriveSession::Press(const std::string& button) {
  if (AdInTheWay()) return Refused(kAdShowingError);
  const engine::PressOutcome outcome = game_->Press(button);
  if (outcome != engine::PressOutcome::Pressed)
    return Refused(fmt::format("cannot press \"{}\": {}", button, engine::ToString(outcome)));
  return Done();
}

json DriveSession::Ad(const DriveCommand& command) {
  engine::InProcessAdNetwork& network = game_->AdNetwork();
  switch (command.action) {
    case AdAction::Ready:
    case AdAction::Unready:
      network.SetAvailable(command.format, command.action == AdAction::Ready);
      return Done();
    case AdAction::Complete:
    case AdAction::Close:
    case AdAction::Fail: break;
  }
  if (!network.GetStats().showing) return Refused("no ad is showing");
  if (command.action == AdAction::Complete) network.Complete();
  if (command.action == AdAction::Close) network.Close();
  if (command.action == AdAction::Fail) network.Fail();
  Frame();
  return Done();
}

json DriveSession::Restart() {
  // A new process would start without what this one could not store: the game goes on instead,
  // its values pending, until the disk takes them.
  if (std::string cause = game_->FlushSave(); !cause.empty())
    return Refused("cannot restart while progress is not saved: " + cause);
  if (std::string error = game_->Restart(); !error.empty()) {
    // The old game is gone and no new one runs: nothing can be driven any more.
    finished_ = true;
    exitCode_ = 1;
    return Refused("the game could not start again: " + error);
  }
  return Done();
}

}  // namespace Qor::App
