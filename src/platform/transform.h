#pragma once
// Placement of a scene object: local position, rotation and scale relative to its parent. World
// values are derived on demand (hierarchies here are a few levels deep).

#include <cstdint>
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
  void SetLocalPosition(Vec3 p) {
    if (localPosition_ == p) return;
    localPosition_ = p;
    Touch();
  }
  Quat LocalRotation() const { return localRotation_; }
  void SetLocalRotation(Quat q) {
    if (localRotation_ == q) return;
    localRotation_ = q;
    Touch();
  }
  Vec3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vec3 s) {
    if (localScale_ == s) return;
    localScale_ = s;
    Touch();
  }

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
    Touch();
  }
  // A number that grows whenever this transform or one of its parents is changed, so a world
  // value worked out from them can be kept until it moves.
  uint64_t ChainVersion() const {
    uint64_t v = version_;
    for (const Transform* p = parent_; p; p = p->parent_) v = v > p->version_ ? v : p->version_;
    return v;
  }

 private:
  GameObject& object_;
  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  void Touch() { version_ = ++lastVersion_; }
  static inline uint64_t lastVersion_ = 0;  // one count for all transforms: a change is newer than any before
  uint64_t version_ = ++lastVersion_;
};

}  // namespace qor::engine
