#pragma once
// The frame driver. One Tick runs, in this order: input (keys are dropped while a full-screen
// overlay is up, as presses are); fixed physics steps of 0.02 s from an
// accumulator (OnPhysicsStep, then the systems' step, e.g. trigger contacts); OnFrame of every
// live component that has frame work; the systems' frame work (e.g. the navigation crowd, which
// steps 30 times a second on its own accumulator); due timed routines and delayed calls;
// end-of-frame destruction; a pending scene load; the save store's commit. Drawing is the
// caller's, after Tick: it runs OnBeforeDraw (looks that only matter on screen, such as the
// posing of unit bodies) and then draws; nothing draws during update, and headless runs skip it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/routine.h"
#include "platform/save_store.h"
#include "platform/scene.h"

namespace qor::engine {

struct Time {
  double time = 0;               // seconds of game time since the engine started
  float deltaTime = 0;           // seconds, this frame
  float fixedDeltaTime = 0.02f;  // seconds, one physics step
  float timeScale = 1;
  int64_t frameCount = 0;
};

struct AppSettings {
  int targetFrameRate = 60;
  std::string versionText = "1.0.0";
  int screenWidthPixels = 540;
  int screenHeightPixels = 960;
};

// Engine-wide work that runs at fixed points of the frame (triggers, navigation, ...).
class TriggerWorld;

class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  virtual void AfterPhysicsStep(float /*dt*/) {}
  virtual void AfterFrame(float /*dt*/) {}
};

using SceneRecipe = std::function<void(Scene&)>;

class Engine {
 public:
  Engine(std::shared_ptr<SaveStore> save, std::vector<SceneRecipe> recipes);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine that is running; one at a time per process.
  static Engine& Current();
  static Engine* CurrentOrNull();

  Scene& GetScene() { return *scene_; }
  Time& GetTime() { return time_; }
  RoutineScheduler& Routines() { return routines_; }
  SaveStore& Save() { return *save_; }
  const std::shared_ptr<SaveStore>& SaveShared() const { return save_; }
  Input& GetInput() { return input_; }
  AppSettings& Settings() { return settings_; }
  TriggerWorld& Triggers() { return *triggers_; }

  // Builds scene `index` now; used once at start-up.
  void LoadSceneNow(int index);
  // Loads scene `index` at the end of the current frame.
  void LoadScene(int index) { pendingLoad_ = index; }
  int SceneLoads() const { return sceneLoads_; }
  int ActiveSceneIndex() const { return activeScene_; }

  void Tick(double seconds);

  // Ends the run when the game cannot go on (a level whose navigation mesh cannot be baked, say):
  // the frame in progress runs to its end, its commit included, and later Ticks do nothing. The
  // front end shows `reason` and exits. The first reason is kept.
  void Halt(std::string reason);
  bool Halted() const { return !haltReason_.empty(); }
  const std::string& HaltReason() const { return haltReason_; }

  void AddSystem(SceneSystem* system) { systems_.push_back(system); }
  void RemoveSystem(SceneSystem* system) { std::erase(systems_, system); }
  // Called right after each scene load completes (objects woken, enabled and started).
  std::function<void()> onSceneLoaded;

 private:
  std::shared_ptr<SaveStore> save_;
  std::vector<SceneRecipe> recipes_;
  RoutineScheduler routines_;
  std::unique_ptr<Scene> scene_;
  Time time_;
  Input input_;
  AppSettings settings_;
  std::vector<SceneSystem*> systems_;
  std::unique_ptr<TriggerWorld> triggers_;
  double physicsAccumulator_ = 0;
  int pendingLoad_ = -1;
  std::string haltReason_;
  int activeScene_ = -1;
  int sceneLoads_ = 0;
};

}  // namespace qor::engine
