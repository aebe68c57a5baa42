#pragma once
// Turns the window's events into the game's input: a press and release of the pointer at about
// the same canvas point is a tap (buttons act on release, as on a phone), and keys go down and
// up as the player holds them.

#include <optional>
#include <span>
#include <string_view>

#include "platform/input.h"
#include "platform/render_types.h"

namespace Qor::App {

class WindowInput {
 public:
  static constexpr float kTapSlop = 24;  // canvas px the pointer may move between press and release

  void Apply(std::span<const qor::engine::gfx::WindowEvent> events, qor::engine::Input& input);

  // The game's key for a window key name ("E", "Escape", "Return", ...), if it has one.
  static std::optional<qor::engine::Key> KeyFor(std::string_view name);

 private:
  std::optional<qor::engine::Vec2> pressedAt_;  // canvas px of the pointer press, while held
};

}  // namespace Qor::App
