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

#include <memory>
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

  // After quit, after a restart that could not start the game again, or once the game halted.
  bool Finished() const { return finished_; }
  // Non-zero when the session ended because the game could not go on.
  int ExitCode() const { return exitCode_; }
  Game& GetGame() { return *game_; }

 private:
  // Whether an ad covers the game, so presses and keys go to it and not to the game.
  bool AdInTheWay();
  nlohmann::json Press(const std::string& button);
  nlohmann::json Ad(const DriveCommand& command);
  nlohmann::json Restart();
  nlohmann::json Done() const;
  // Runs frames until `done` holds or `seconds` of game time pass; whether it held.
  template <class Pred>
  bool RunFrames(Pred done, double seconds);
  void Frame();

  std::unique_ptr<Game> game_;
  bool finished_ = false;
  int exitCode_ = 0;
};

}  // namespace Qor::App
