#pragma once
// The real game scene, headless, on an in-memory save with a fixed seed: flows read like a
// player's game (press a button, let time pass, look at the screen).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/game.h"
#include "platform/game_object.h"
#include "platform/ui.h"

namespace test {

class TestWorld {
 public:
  explicit TestWorld(Qor::GameOptions options = {}) : options_(std::move(options)) {
    auto started = Qor::Game::Start(options_);
    if (!started.game) throw std::runtime_error("the game did not start: " + started.error);
    game_ = std::move(started.game);
  }

  Qor::Game& GetGame() { return *game_; }
  qor::engine::Engine& GetEngine() { return game_->GetEngine(); }
  qor::engine::Scene& GetScene() { return game_->GetScene(); }
  qor::engine::SaveStore& Save() { return game_->Save(); }
  double Now() { return GetEngine().GetTime().time; }

  // Presses the button as a player would: it acts in the next frame. The outcome tells why a
  // press was refused.
  qor::engine::PressOutcome Press(const std::string& handler) {
    const auto outcome = qor::engine::UiPresses::Check(GetScene(), handler);
    if (outcome == qor::engine::PressOutcome::Pressed) {
      GetEngine().GetInput().QueuePress(handler);
      game_->Frame();
    }
    return outcome;
  }
  void Advance(double seconds) { game_->Advance(seconds); }
  template <class Pred>
  bool Until(Pred done, double maxSeconds) { return game_->AdvanceUntil(done, maxSeconds); }

  // Whether the named object exists and is shown (it and all its parents active).
  bool Shown(const std::string& name) {
    qor::engine::GameObject* object = GetScene().FindObjectByName(name);
    return object && object->ActiveInScene();
  }
  std::string Text(const std::string& objectName) {
    qor::engine::GameObject* object = GetScene().FindObjectByName(objectName);
    auto* label = object ? object->GetComponent<qor::engine::Label>() : nullptr;
    return label ? label->text : std::string("<no label>");
  }
  void Restart() {
    const std::string error = game_->Restart();
    if (!error.empty()) throw std::runtime_error("restart failed: " + error);
  }

 private:
  Qor::GameOptions options_;
  std::unique_ptr<Qor::Game> game_;
};

}  // namespace test
