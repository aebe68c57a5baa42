#pragma once
// Runs an action after some game time for as long as the scene lasts: an action due after the
// scene was loaded again never runs. The ad manager delays its reward with it; the battle
// controller keeps it for the scene.

#include <functional>

namespace Qor {

class SceneTimer {
 public:
  virtual void RunAfter(float seconds, std::function<void()> action) = 0;

 protected:
  ~SceneTimer() = default;
};

}  // namespace Qor
