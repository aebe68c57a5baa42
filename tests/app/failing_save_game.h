#pragma once
// The real game on a real save in a fresh folder, on a disk that fails on demand, with the save's
// retry clock in the test's hands.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "app/game.h"
#include "platform/failing_disk.h"
#include "platform/temp_dir.h"

namespace test {

class FailingSaveGame {
 public:
  FailingSaveGame() {
    Qor::GameOptions options;
    options.savePath = (dir_ / "save.db").string();
    auto started = Qor::Game::Start(options);
    if (!started.game) throw std::runtime_error("the game did not start: " + started.error);
    game_ = std::move(started.game);
    game_->Save().SetClock([this] { return now_; });
    game_->Frame();  // the values the start wrote reach the disk
  }

  qor::test::FailingDisk& Disk() { return disk_; }
  // The game, until a test hands it on (to a drive session).
  std::unique_ptr<Qor::Game>& Game() { return game_; }
  // Lets the save's retry wait pass.
  void WaitOutRetry() { now_ += qor::engine::SaveStore::kRetrySeconds; }

 private:
  qor::test::TempDir dir_;
  qor::test::FailingDisk disk_;  // outlives the game, whose save goes through it
  double now_ = 0;
  std::unique_ptr<Qor::Game> game_;
};

}  // namespace test
