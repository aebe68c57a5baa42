/*
 * Translates one batch of window events into taps and key changes on the game's input. Taps and
 * releases of keys held from earlier batches go through at once, while new key presses wait until
 * the whole batch is read. The pointer's press position is the only state kept between calls, so a
 * tap may begin in one batch and end in a later one.
 */
#include "app/window_input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace Qor::App {

namespace engine = qor::engine;
using engine::gfx::WindowEvent;

namespace {
// Held until released: the window reports the release.
constexpr double kHeldUntilReleased = std::numeric_limits<double>::infinity();
}  // namespace

// Names match exactly, case included; a name not listed gives nullopt, and Apply ignores that key.
// The array's size must equal the number of entries, since a spare slot would hold an empty name.
std::optional<engine::Key> WindowInput::KeyFor(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, engine::Key>, 11> kKeys{{{"E", engine::Key::E},
                                                                                  {"Escape", engine::Key::Escape},
                                                                                  {"Space", engine::Key::Space},
                                                                                  {"Return", engine::Key::Enter},
                                                                                  {"Left", engine::Key::Left},
                                                                                  {"Right", engine::Key::Right},
                                                                                  {"Up", engine::Key::Up},
                                                                                  {"Down", engine::Key::Down},
                                                                                  {"F1", engine::Key::F1},
                                                                                  {"F12", engine::Key::F12},
                                                                                  {"M", engine::Key::M}}};
  for (const auto& [keyName, key] : kKeys)
    if (keyName == name) return key;
  return std::nullopt;
}

void WindowInput::Apply(std::span<const WindowEvent> events, engine::Input& input) {
  // Key presses are queued at the end: a key that goes down and up between two frames must
  // still go down once, and must not stay held for want of a release seen after its press.
  std::vector<std::pair<engine::Key, double>> presses;
  for (const WindowEvent& e : events) {
    switch (e.kind) {
      case WindowEvent::Kind::PointerDown:
        pressedAt_ = e.position;
        break;
      case WindowEvent::Kind::PointerUp:
        if (pressedAt_) {
          const engine::Vec2 moved = e.position - *pressedAt_;
          // Only the straight distance from press to release counts, not the path between: (12,
          // 16) is 20 px and taps, (20, 15) is 25 and does not. The tap lands where the pointer
          // went down.
          if (std::sqrt(moved.x * moved.x + moved.y * moved.y) <= kTapSlop) input.QueueTap(*pressedAt_);
        }
        // Cleared after a drag too, so a release without a press of its own never taps.
        pressedAt_.reset();
        break;
      case WindowEvent::Kind::PointerMove:
        break;
      case WindowEvent::Kind::KeyDown:
        if (auto key = KeyFor(e.key)) presses.emplace_back(*key, kHeldUntilReleased);
        break;
      case WindowEvent::Kind::KeyUp:
        if (auto key = KeyFor(e.key)) {
          // A press found here came earlier in this batch and has not reached the input yet, so it
          // is shortened instead of released. Otherwise the key was held from before.
          auto pending = std::find_if(presses.begin(), presses.end(), [&](const auto& p) { return p.first == *key; });
          if (pending != presses.end()) {
            pending->second = 0;  // down for one frame
          } else {
            input.ReleaseKey(*key);
          }
        }
        break;
    }
  }
  // Since releases have already gone through, a held key that goes up and down again within one
  // batch ends up pressed.
  for (const auto& [key, hold] : presses) input.PressKey(key, hold);
}

}  // namespace Qor::App
