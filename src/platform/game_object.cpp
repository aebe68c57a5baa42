/*
 * Passes changes in an object's active flag and component list on to its scene.
 */
#include "platform/game_object.h"

#include "platform/scene.h"

namespace qor::engine {

GameObject::GameObject(Scene& scene, std::string name) : scene_(scene), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active || destroyed_) return;
  activeSelf_ = active;
  scene_.RefreshActivity(*this);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  // Taken before the move empties the pointer.
  Component& c = *component;
  c.object_ = this;
  // Stored before the scene is told.
  components_.push_back(std::move(component));
  scene_.ComponentAttached(c);
}

}  // namespace qor::engine
