#pragma once
// Trigger colliders. Every physics step the trigger world tests the live colliders; a pair that
// starts touching calls OnContact on the components of each collider's own object, with the
// other collider. Disabling a collider or hiding its object drops its touching pairs.

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "platform/component.h"
#include "platform/engine.h"
#include "platform/math.h"

namespace qor::engine {

class Collider : public Component {
 public:
  Vec3 center{};  // offset from the object, in its local space
  Vec3 WorldCenter() const;
  // Lowest and highest points of the core segment in world space, and the radius around it.
  virtual void Segment(Vec3& a, Vec3& b, float& radius) const = 0;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;  // metres
  void Segment(Vec3& a, Vec3& b, float& r) const override;
};

// Upright capsule (along the object's Y axis).
class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;  // metres
  float height = 2.0f;  // metres, end to end
  void Segment(Vec3& a, Vec3& b, float& r) const override;
};

class TriggerWorld : public SceneSystem {
 public:
  explicit TriggerWorld(Engine& engine);
  ~TriggerWorld() override;
  static TriggerWorld* Of(Engine& engine);

  void Add(Collider& collider);
  void Remove(Collider& collider);
  void AfterPhysicsStep(float dt) override;
  size_t TouchingPairs() const { return touching_.size(); }
  size_t ColliderCount() const { return colliders_.size(); }

 private:
  struct Entry {
    Collider* collider;
    Vec3 a, b;
    float radius;
    Vec3 boundsMin, boundsMax;
  };
  static uint64_t PairKey(const Collider& x, const Collider& y);
  void Notify(Collider& self, Collider& other);

  Engine& engine_;
  std::vector<Collider*> colliders_;
  std::unordered_set<uint64_t> touching_;
  std::unordered_set<uint64_t> current_;
  std::vector<Entry> entries_;
  std::vector<int> order_;
};

}  // namespace qor::engine
