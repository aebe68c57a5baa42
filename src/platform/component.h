#pragma once
// The base of every behaviour. A component is live when it is enabled and its object is active
// in the scene; OnEnable and OnDisable run whenever that changes. Callbacks are named by when
// they run; see Scene for their order.

#include <cstdint>
#include <functional>

#include "platform/ref.h"
#include "platform/routine.h"

namespace qor::engine {

class Collider;
class Engine;
class GameObject;
class Scene;
class Transform;

class Component : public HandleOwner {
 public:
  Component() = default;
  ~Component() override = default;

  GameObject& Object() const { return *object_; }
  Transform& GetTransform() const;
  Scene& GetScene() const;
  Engine& GetEngine() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled and on an object that is active in the scene (and not destroyed).
  bool IsLive() const { return live_; }
  // On an object put to sleep (see Scene::SetSleeping): still live, but out of the frame and
  // physics passes until it wakes.
  bool IsSleeping() const { return sleeping_; }

  template <class T>
  T* GetComponent() const;

  // Starts a timed routine hosted by this component; it runs up to its first wait now.
  void StartRoutine(Routine routine);
  // Calls `method` on this component after `seconds` of game time, unless it is destroyed first.
  template <class T>
  void RunLater(void (T::*method)(), float seconds) {
    StartRoutine(DelayedCall(static_cast<T*>(this), method, seconds));
  }
  // Calls `action` once after `seconds` of game time, unless this component is destroyed first.
  void RunAfterSeconds(float seconds, std::function<void()> action) {
    StartRoutine(DelayedAction(seconds, std::move(action)));
  }

 protected:
  virtual void OnWake() {}
  virtual void OnEnable() {}
  virtual void OnStart() {}
  // The base versions note that the component has no such work, and the scene stops calling it.
  virtual void OnFrame(float /*dt*/) { noFrameWork_ = true; }
  virtual void OnPhysicsStep(float /*dt*/) { noPhysicsWork_ = true; }
  // Just before a frame is drawn, for looks that only matter on screen; headless runs never
  // call it.
  virtual void OnBeforeDraw() { noDrawWork_ = true; }
  virtual void OnContact(Collider& /*other*/) {}
  // When a live component's object falls asleep or wakes from sleep; components that come
  // alive on a sleeping object read IsSleeping instead.
  virtual void OnSleepChanged(bool /*sleeping*/) {}
  virtual void OnDisable() {}
  virtual void OnDestroyed() {}

 private:
  friend class Scene;
  friend class GameObject;
  friend class TriggerWorld;

  template <class T>
  static Routine DelayedCall(T* self, void (T::*method)(), float seconds) {
    co_await Wait(seconds);
    (self->*method)();
  }
  static Routine DelayedAction(float seconds, std::function<void()> action) {
    co_await Wait(seconds);
    action();
  }

  // The scene's passes, one bit each.
  static constexpr uint8_t kFramePass = 1, kPhysicsPass = 2, kDrawPass = 4;
  // Whether the scene's pass with this bit still calls the component: a component whose base
  // version ran has shown it has no such work.
  bool TakesPass(uint8_t pass) const {
    return !((pass & kFramePass && noFrameWork_) || (pass & kPhysicsPass && noPhysicsWork_) ||
             (pass & kDrawPass && noDrawWork_));
  }

  GameObject* object_ = nullptr;
  bool enabled_ = true;
  bool live_ = false;
  bool woken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool destroyed_ = false;
  bool noFrameWork_ = false;
  bool noPhysicsWork_ = false;
  bool noDrawWork_ = false;
  bool sleeping_ = false;
  uint32_t sceneIndex_ = 0;  // slot in the scene's component list
};

}  // namespace qor::engine
