/*
 * Carries out drive commands on a Game and builds their JSON answers. Begin parses the line and
 * lets Start do the action, which gives either an answer at once or a number of frames to run.
 * Step runs those frames through RunPending, which calls the command's answer function when they
 * are done. Handle is Begin followed by Step until an answer comes, with a sleep wherever Step
 * stopped to wait. Answers of commands begun this way pass through Finish, which ends the session
 * if the game has halted, while Run skips that check.
 */
#include "app/drive_session.h"

#include <chrono>
#include <cmath>
#include <limits>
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
// Each inner pair starts with a string, so the JSON library builds an object from them and not an
// array.
json Refused(std::string error) { return {{"ok", false}, {"error", std::move(error)}}; }
// An ad takes presses and keys (all but the mute key) while it is up, as it does for a player.
constexpr const char* kAdShowingError = "an ad is showing; answer it first, e.g. {\"cmd\":\"ad\",\"action\":\"complete\"}";
}  // namespace

json DriveSession::Handle(std::string_view line) {
  Begin(line);
  for (;;) {
    // The frame limit is far above what a command can ask for, so Step comes back without an
    // answer only when it has to wait.
    if (std::optional<json> answer = Step(std::numeric_limits<int>::max())) return *answer;
    if (waiting_) std::this_thread::sleep_for(std::chrono::duration<double>(Game::kFrameSeconds));
  }
}

void DriveSession::Begin(std::string_view line) {
  // A new line replaces whatever was left from the one before: frames not yet run and an answer
  // not yet fetched are dropped, and so is a wait.
  pending_.reset();
  ready_.reset();
  waiting_ = waited_ = false;
  if (finished_) {
    ready_ = Refused("the session has ended");
    return;
  }
  DriveParse parsed = ParseDriveCommand(line);
  if (!parsed.command) {
    ready_ = Refused(std::move(parsed.error));
    return;
  }
  std::optional<json> immediate;
  Frames frames = Start(*parsed.command, immediate);
  // Start fills immediate when no frames are needed; the Frames it returned are then empty and
  // must not be run.
  if (immediate) {
    ready_ = Finish(std::move(*immediate));
  } else {
    pending_ = std::move(frames);
  }
}

std::optional<json> DriveSession::Step(int maxFrames) {
  if (ready_) {
    std::optional<json> answer = std::move(ready_);
    ready_.reset();
    return answer;
  }
  if (!pending_) return Refused("no command was begun");
  // A limit of zero or less counts as one, so a caller that keeps stepping always gets on.
  if (std::optional<json> answer = RunPending(std::max(1, maxFrames))) {
    pending_.reset();
    return Finish(std::move(*answer));
  }
  return std::nullopt;
}

json DriveSession::Finish(json answer) {
  // A session that has already ended keeps its own answer and exit code: quit on a halted game
  // still answers ok, and a failed restart still gives its own reason.
  if (!finished_ && game_->Halted()) {
    // Frames do nothing any more: nothing can be driven.
    finished_ = true;
    exitCode_ = 1;
    return Refused("the game cannot go on: " + game_->HaltReason());
  }
  return answer;
}

// Needs pending_ to be set. Being called again after a wait is taken as proof that the wall time
// has passed, so the caller must really let it pass.
std::optional<json> DriveSession::RunPending(int maxFrames) {
  Frames& frames = *pending_;
  if (waiting_) {
    waiting_ = false;
    waited_ = true;
  }
  // The end is tested before each frame, so an until whose condition already holds runs none. It
  // also means a spent count is noticed only on the next pass: 60 frames in slices of 20 take
  // three calls that return nothing, and the fourth gives the answer.
  for (int ran = 0; ran < maxFrames; ++ran) {
    const bool held = frames.done && frames.done();
    if (held || frames.left <= 0 || game_->Halted()) return frames.answer(held);
    // While the switch's request is in flight each frame also takes its 1/60 s of wall time, so
    // the request has as long to answer as the game time that passes.
    const StartupGate* gate = StartupGate::Instance();
    // Without waited_ this would stop before the same frame again on each call while the request
    // is in flight.
    if (!waited_ && gate && gate->State() == SwitchState::Requesting) {
      waiting_ = true;
      return std::nullopt;
    }
    // Cleared so that the next frame has to wait for its own 1/60 s.
    waited_ = false;
    game_->Frame();
    --frames.left;
  }
  return std::nullopt;
}

// Runs a command to its end without Finish, so after Run the caller gets the command's own answer
// even if the game halted on the way.
json DriveSession::RunNow(Frames frames) {
  pending_ = std::move(frames);
  for (;;) {
    if (std::optional<json> answer = RunPending(std::numeric_limits<int>::max())) {
      pending_.reset();
      return *answer;
    }
    if (waiting_) std::this_thread::sleep_for(std::chrono::duration<double>(Game::kFrameSeconds));
  }
}

json DriveSession::Done() const { return {{"ok", true}, {"time", game_->GetEngine().GetTime().time}}; }

json DriveSession::Run(const DriveCommand& command) {
  std::optional<json> immediate;
  Frames frames = Start(command, immediate);
  return immediate ? *immediate : RunNow(std::move(frames));
}

// Gives its result in one of two ways: it sets immediate and returns empty Frames, or it leaves
// immediate unset and returns the frames to run.
DriveSession::Frames DriveSession::Start(const DriveCommand& command, std::optional<json>& immediate) {
  const auto done = [this](bool) { return Done(); };
  // Rounds to the nearest frame, so a quotient just under a whole number does not lose one: 0.5 s
  // gives 30 frames. Times under half a frame give 0, and the longest allowed, 3600 s, gives
  // 216000, which fits an int.
  const auto frameCount = [](double seconds) { return static_cast<int>(std::llround(seconds / Game::kFrameSeconds)); };
  switch (command.kind) {
    case DriveCommandKind::Press: immediate = Press(command.button); return {};
    case DriveCommandKind::Key:
      // The mute key is the one an ad lets through, as the window's keyboard does.
      if (command.key != engine::kKeyThroughOverlays && AdInTheWay()) {
        immediate = Refused(kAdShowingError);
        return {};
      }
      // Only one frame follows, however long the key is held; the rest of the hold passes in the
      // frames of later commands.
      game_->GetEngine().GetInput().PressKey(command.key, command.seconds);
      return {1, nullptr, done};
    case DriveCommandKind::Advance: return {frameCount(command.seconds), nullptr, done};
    case DriveCommandKind::Until: {
      const GameProbe probe(*game_);
      const ProbeCondition what = command.what;
      // The probe and the condition are captured by value because the function is called after
      // Start has returned. Running out of time is no error: the answer is still ok, with reached
      // false.
      return {frameCount(command.seconds), [probe, what] { return probe.Holds(what); },
              [this](bool held) {
                json answer = Done();
                answer["reached"] = held;
                return answer;
              }};
    }
    case DriveCommandKind::Ad: return Ad(command, immediate);
    case DriveCommandKind::State: {
      json answer = {{"ok", true}};
      answer.update(GameProbe(*game_).State());
      immediate = std::move(answer);
      return {};
    }
    case DriveCommandKind::Restart: immediate = Restart(); return {};
    case DriveCommandKind::Quit:
      finished_ = true;
      immediate = Done();
      return {};
  }
  immediate = Refused("unknown command");
  return {};
}

bool DriveSession::AdInTheWay() {
  return GameProbe(*game_).AdShowing() || engine::UiPresses::OverlayUp(game_->GetScene());
}

// Game::Press runs the frame itself, so the answer is known at once. That frame does not go
// through RunPending and never waits for wall time.
json DriveSession::Press(const std::string& button) {
  if (AdInTheWay()) return Refused(kAdShowingError);
  const engine::PressOutcome outcome = game_->Press(button);
  if (outcome != engine::PressOutcome::Pressed)
    return Refused(fmt::format("cannot press \"{}\": {}", button, engine::ToString(outcome)));
  return Done();
}

DriveSession::Frames DriveSession::Ad(const DriveCommand& command, std::optional<json>& immediate) {
  engine::InProcessAdNetwork& network = game_->AdNetwork();
  switch (command.action) {
    case AdAction::Ready:
    case AdAction::Unready:
      // Only changes what the network offers, so it works whether or not an ad is showing, and no
      // frame is run.
      network.SetAvailable(command.format, command.action == AdAction::Ready);
      immediate = Done();
      return {};
    case AdAction::Complete:
    case AdAction::Close:
    case AdAction::Fail: break;
  }
  // The three outcomes need an ad to act on; the check comes before the network is touched, so a
  // refusal changes nothing.
  if (!network.GetStats().showing) {
    immediate = Refused("no ad is showing");
    return {};
  }
  if (command.action == AdAction::Complete) network.Complete();
  if (command.action == AdAction::Close) network.Close();
  if (command.action == AdAction::Fail) network.Fail();
  return {1, nullptr, [this](bool) { return Done(); }};
}

json DriveSession::Restart() {
  // A new process would start without what this one could not store: the game goes on instead,
  // its values pending, until the disk takes them.
  if (std::string cause = game_->FlushSave(); !cause.empty())
    return Refused("cannot restart while progress is not saved: " + cause);
  if (std::string error = game_->Restart(); !error.empty()) {
    // The old game is gone and no new one runs: nothing can be driven any more.
    finished_ = true;
    // Set here because Finish leaves a session alone once it has ended.
    exitCode_ = 1;
    return Refused("the game could not start again: " + error);
  }
  return Done();
}

}  // namespace Qor::App
