#include "platform/engine.h"

#include <cassert>

#include "platform/collider.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace qor::engine {
namespace {
Engine* g_current = nullptr;
}

Engine::Engine(std::shared_ptr<SaveStore> save, std::vector<SceneRecipe> recipes)
    : save_(std::move(save)), recipes_(std::move(recipes)) {
  assert(!g_current && "one engine at a time");
  g_current = this;
  triggers_ = std::make_unique<TriggerWorld>(*this);
  scene_ = std::make_unique<Scene>(*this);
}

Engine::~Engine() {
  if (save_) save_->CommitFrame();
  routines_.Clear();
  scene_.reset();
  triggers_.reset();
  if (g_current == this) g_current = nullptr;
}

Engine& Engine::Current() {
  assert(g_current);
  return *g_current;
}

Engine* Engine::CurrentOrNull() { return g_current; }

void Engine::LoadSceneNow(int index) {
  if (index < 0 || index >= static_cast<int>(recipes_.size())) {
    Log::Error("no scene with build index {}", index);
    return;
  }
  scene_->UnloadAll();
  routines_.SweepDeadHosts();
  activeScene_ = index;
  ++sceneLoads_;
  scene_->RunRecipe(recipes_[index]);
  if (onSceneLoaded) onSceneLoaded();
}

void Engine::Halt(std::string reason) {
  if (reason.empty()) reason = "the game cannot go on";
  if (haltReason_.empty()) haltReason_ = std::move(reason);
}

void Engine::Tick(double seconds) {
  if (Halted()) return;
  // Game time adds up in double precision; components get the frame's length as a float.
  const double scaled = seconds * time_.timeScale;
  const float dt = static_cast<float>(scaled);
  time_.deltaTime = dt;
  time_.time += scaled;
  Scene& scene = *scene_;
  // A full-screen overlay (an ad) takes the keyboard as it takes presses; the scene is searched
  // for one only in frames that have a key to give.
  input_.BeginFrame(time_.time, input_.KeysQueued() && UiPresses::OverlayUp(scene));
  for (const std::string& handler : input_.TakePresses()) UiPresses::Press(scene, handler);
  for (Vec2 tap : input_.TakeTaps()) UiPresses::Tap(scene, tap);
  scene.FlushStarts();
  physicsAccumulator_ += scaled;
  const float step = time_.fixedDeltaTime;
  // A small tolerance so that 0.02 s of frames makes exactly one step despite rounding.
  while (physicsAccumulator_ + 1e-7 >= step) {
    physicsAccumulator_ -= step;
    scene.FlushStarts();
    scene.RunPhysicsStep(step);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->AfterPhysicsStep(step);
  }
  scene.FlushStarts();
  scene.RunFrame(dt);
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->AfterFrame(dt);
  routines_.RunDue(time_.time);
  scene.FlushDestruction(time_.time);
  routines_.SweepDeadHosts();
  if (pendingLoad_ >= 0) {
    const int index = pendingLoad_;
    pendingLoad_ = -1;
    LoadSceneNow(index);
  }
  if (save_) save_->CommitFrame();
  ++time_.frameCount;
}

}  // namespace qor::engine
