#pragma once
// One `qor drive` session: a headless game and the answer to each command line, as the protocol
// gives it. RunDrive feeds it stdin; tests feed it lines directly.
//
// Commands that act through the game's input (press, key) and the ad outcomes (complete, close,
// fail) run the one frame in which they take effect, 1/60 s, so the next command already sees
// their result (a closed ad's overlay, for one, is removed at the end of that frame).
//
// Frames run as fast as they can, except while the remote switch's request is in flight: then
// each frame also waits its 1/60 s of wall time, so the request has as long to answer as the game
// time that passes, as in a player's run.
//
// A front end that must not block (a browser page, whose network answers only between its
// slices of work) takes the same answers in steps: Begin takes the line, Step runs a slice of the
// command's frames and gives the answer once the command is done. Where Handle would sleep, Step
// stops before the frame with WaitingOnNetwork() set; the caller lets the 1/60 s pass its own way
// and steps on.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/drive_protocol.h"
#include "app/game.h"

namespace Qor::App {

class DriveSession {
 public:
  explicit DriveSession(std::unique_ptr<Game> game) : game_(std::move(game)) {}

  // The answer to one line; a refused command answers {"ok":false,"error":...} and changes
  // nothing.
  nlohmann::json Handle(std::string_view line);
  nlohmann::json Run(const DriveCommand& command);

  // The same answer as Handle, in slices of at most maxFrames frames each (at least one).
  void Begin(std::string_view line);
  std::optional<nlohmann::json> Step(int maxFrames);
  // The last Step stopped because the next frame must first wait 1/60 s of wall time.
  bool WaitingOnNetwork() const { return waiting_; }

  // After quit, after a restart that could not start the game again, or once the game halted.
  bool Finished() const { return finished_; }
  // Non-zero when the session ended because the game could not go on.
  int ExitCode() const { return exitCode_; }
  Game& GetGame() { return *game_; }

 private:
  // Whether an ad covers the game, so presses and keys go to it and not to the game.
  bool AdInTheWay();
  nlohmann::json Press(const std::string& button);
  nlohmann::json Restart();
  nlohmann::json Done() const;
  // The frames a command runs after its action: until `done` holds or the count is spent, then
  // `answer` (told whether `done` held).
  struct Frames {
    int left = 0;
    std::function<bool()> done;
    std::function<nlohmann::json(bool held)> answer;
  };
  nlohmann::json RunNow(Frames frames);
  // Runs the pending command's frames, at most maxFrames; its answer once it is done.
  std::optional<nlohmann::json> RunPending(int maxFrames);
  // The answer as Handle gives it, once the command's own answer is known.
  nlohmann::json Finish(nlohmann::json answer);
  // Does the command's action; the frames it still has to run, unless `immediate` got its answer.
  Frames Start(const DriveCommand& command, std::optional<nlohmann::json>& immediate);
  Frames Ad(const DriveCommand& command, std::optional<nlohmann::json>& immediate);

  std::unique_ptr<Game> game_;
  bool finished_ = false;
  int exitCode_ = 0;
  std::optional<Frames> pending_;
  std::optional<nlohmann::json> ready_;  // an answer Begin already knows
  bool waiting_ = false;  // the next frame waits for wall time first
  bool waited_ = false;   // that wait has passed
};

}  // namespace Qor::App
