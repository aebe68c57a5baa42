#pragma once
// Placement of a scene object: local position, rotation and scale relative to its parent. World
// values are derived on demand (hierarchies here are a few levels deep).

#include <vector>

#include "platform/math.h"
#include "platform/ref.h"

namespace qor::engine {

class GameObject;

class Transform : public HandleOwner {
 public:
  explicit Transform(GameObject& owner) : object_(owner) {}
  ~Transform() override;

  GameObject& Object() const { return object_; }

  Vec3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p) { localPosition_ = p; }
  Quat LocalRotation() const { return localRotation_; }
  void SetLocalRotation(Quat q) { localRotation_ = q; }
  Vec3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vec3 s) { localScale_ = s; }

  Vec3 Position() const;
  void SetPosition(Vec3 world);
  Quat Rotation() const;
  void SetRotation(Quat world);
  Vec3 LossyScale() const;
  void SetPositionAndRotation(Vec3 world, Quat rotation) {
    SetPosition(world);
    SetRotation(rotation);
  }
  // Turns the transform so that its forward (+Z) points along `direction`.
  void LookAlong(Vec3 direction, Vec3 up = {0, 1, 0}) { SetRotation(Quat::LookRotation(direction, up)); }
  Vec3 Forward() const { return Rotation().Rotate({0, 0, 1}); }

  // World position, rotation and scale together, in one walk up the parents.
  struct Pose {
    Vec3 position;
    Quat rotation;
    Vec3 scale{1, 1, 1};
    Vec3 Apply(Vec3 local) const { return position + rotation.Rotate(local.Scaled(scale)); }
  };
  Pose WorldPose() const;
  Vec3 TransformPoint(Vec3 local) const { return WorldPose().Apply(local); }
  Vec3 InverseTransformPoint(Vec3 world) const;
  Mat4 LocalToWorld() const { return Mat4::Trs(Position(), Rotation(), LossyScale()); }

  Transform* Parent() const { return parent_; }
  const std::vector<Transform*>& Children() const { return children_; }
  // Re-parents; with keepWorld the world placement (position, rotation, scale) is kept.
  void SetParent(Transform* parent, bool keepWorld = true);
  // Forgets parent and children without touching them; for freeing a dead hierarchy at once.
  void CutLinks() {
    parent_ = nullptr;
    children_.clear();
  }

 private:
  GameObject& object_;
  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
};

}  // namespace qor::engine
