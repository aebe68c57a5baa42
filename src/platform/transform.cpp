/*
 * Stores only local values and works out world ones by walking up the parents. World setters
 * convert into the parent's space first, and a write that changes nothing skips Touch(), so
 * ChainVersion() stays put for whoever keeps a derived world value. A child's parent_ and its
 * parent's children_ describe one link and must change together.
 */
#include "platform/transform.h"

#include <algorithm>

#include "platform/game_object.h"
#include "platform/scene.h"

namespace qor::engine {

// Children outlive their parent as roots and keep their local values, now read as world ones. Each
// is touched because losing the parent's version could otherwise lower its ChainVersion().
Transform::~Transform() {
  if (parent_) std::erase(parent_->children_, this);
  for (Transform* child : children_) {
    child->parent_ = nullptr;
    child->Touch();
  }
}

Vec3 Transform::Position() const {
  return parent_ ? parent_->WorldPose().Apply(localPosition_) : localPosition_;
}

Transform::Pose Transform::WorldPose() const {
  if (!parent_) return {localPosition_, localRotation_, localScale_};
  const Pose up = parent_->WorldPose();
  return {up.Apply(localPosition_), up.rotation * localRotation_, up.scale.Scaled(localScale_)};
}

void Transform::SetPosition(Vec3 world) {
  const Vec3 local = parent_ ? parent_->InverseTransformPoint(world) : world;
  if (local == localPosition_) return;  // writing back a still agent's place moves nothing
  localPosition_ = local;
  Touch();
}

Quat Transform::Rotation() const { return parent_ ? parent_->Rotation() * localRotation_ : localRotation_; }

void Transform::SetRotation(Quat world) {
  const Quat local = parent_ ? (parent_->Rotation().Conjugate() * world).Normalized() : world;
  if (local == localRotation_) return;
  localRotation_ = local;
  Touch();
}

Vec3 Transform::LossyScale() const { return parent_ ? parent_->LossyScale().Scaled(localScale_) : localScale_; }

// Undoes Pose::Apply in reverse order: position, rotation, scale. With an unrotated pose at x 10
// and scale 2, world x 16 gives local 3; an axis scaled to 0 gives 0.
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  const Pose pose = WorldPose();
  const Vec3 scale = pose.scale;
  const Vec3 unrotated = pose.rotation.Conjugate().Rotate(world - pose.position);
  auto safeDiv = [](float v, float s) { return s != 0 ? v / s : 0.0f; };
  return {safeDiv(unrotated.x, scale.x), safeDiv(unrotated.y, scale.y), safeDiv(unrotated.z, scale.z)};
}

void Transform::SetParent(Transform* parent, bool keepWorld) {
  if (parent == parent_) return;
  for (Transform* p = parent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  // World values must be read before the link changes, since they are derived through the old
  // parent.
  const Vec3 worldPos = Position();
  const Quat worldRot = Rotation();
  const Vec3 worldScale = LossyScale();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  Touch();
  if (parent_) parent_->children_.push_back(this);
  if (keepWorld) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    const Vec3 parentScale = parent_ ? parent_->LossyScale() : Vec3{1, 1, 1};
    auto safeDiv = [](float v, float s) { return s != 0 ? v / s : v; };
    localScale_ = {safeDiv(worldScale.x, parentScale.x), safeDiv(worldScale.y, parentScale.y),
                   safeDiv(worldScale.z, parentScale.z)};
  }
  object_.GetScene().RefreshActivity(object_);
}

}  // namespace qor::engine
