/*
 * Reaches scene and engine through the owning object, which must be set before any of these calls
 * gets that far.
 */
#include "platform/component.h"

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/scene.h"

namespace qor::engine {

Transform& Component::GetTransform() const { return object_->GetTransform(); }
Scene& Component::GetScene() const { return object_->GetScene(); }
Engine& Component::GetEngine() const { return object_->GetScene().GetEngine(); }

void Component::SetEnabled(bool enabled) {
  // Repeating the current value stops here, so the scene hears only of real changes.
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  object_->GetScene().ComponentEnabledChanged(*this);
}

void Component::StartRoutine(Routine routine) {
  if (destroyed_) return;  // a dead host runs nothing
  Engine& engine = GetEngine();
  // Waits count from scaled game time, so timeScale stretches or shortens them.
  engine.Routines().Start(GetHandle(), std::move(routine), engine.GetTime().time);
}

}  // namespace qor::engine
