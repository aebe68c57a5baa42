#pragma once
// Keyboard state per frame: a key pressed between two frames reads as "went down" during the
// next frame only, however long it is held.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/math.h"

namespace qor::engine {

enum class Key { E, Escape, Space, Enter, Left, Right, Up, Down, F1, F12, M };

// The one key a full-screen overlay lets through: the game's mute, so that an ad's sound can be
// silenced while the ad is up.
inline constexpr Key kKeyThroughOverlays = Key::M;

class Input {
 public:
  // The key goes down at the start of the next frame and stays held for `holdSeconds`.
  void PressKey(Key key, double holdSeconds = 0) { queued_.push_back({key, holdSeconds}); }
  // With `keysTaken` (a full-screen overlay is up and takes the keyboard), the keys queued since
  // the last frame are dropped, all but kKeyThroughOverlays: they neither go down nor stay held,
  // as a covered press is lost.
  void BeginFrame(double now, bool keysTaken = false) {
    downThisFrame_.clear();
    std::erase_if(held_, [now](const Held& h) { return h.until <= now; });
    if (keysTaken) std::erase_if(queued_, [](const Queued& q) { return q.key != kKeyThroughOverlays; });
    for (const Queued& q : queued_) {
      const bool alreadyHeld = std::any_of(held_.begin(), held_.end(), [&](const Held& h) { return h.key == q.key; });
      if (!alreadyHeld) downThisFrame_.push_back(q.key);
      held_.push_back({q.key, now + q.holdSeconds});
    }
    queued_.clear();
  }
  bool KeysQueued() const { return !queued_.empty(); }
  bool KeyDown(Key key) const { return std::find(downThisFrame_.begin(), downThisFrame_.end(), key) != downThisFrame_.end(); }
  bool KeyHeld(Key key) const {
    return std::any_of(held_.begin(), held_.end(), [&](const Held& h) { return h.key == key; });
  }
  // Presses of buttons by handler name and taps at canvas points, applied in the next frame.
  void QueuePress(std::string handler) { presses_.push_back(std::move(handler)); }
  void QueueTap(Vec2 canvasPoint) { taps_.push_back(canvasPoint); }
  std::vector<std::string> TakePresses() { return std::exchange(presses_, {}); }
  std::vector<Vec2> TakeTaps() { return std::exchange(taps_, {}); }

  // A windowed front end reports real key state: down on press, up on release.
  void ReleaseKey(Key key) { std::erase_if(held_, [&](const Held& h) { return h.key == key; }); }

 private:
  struct Queued {
    Key key;
    double holdSeconds;
  };
  struct Held {
    Key key;
    double until;
  };
  std::vector<Queued> queued_;
  std::vector<Held> held_;
  std::vector<Key> downThisFrame_;
  std::vector<std::string> presses_;
  std::vector<Vec2> taps_;
};

}  // namespace qor::engine
