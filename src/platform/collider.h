#pragma once
// Trigger colliders. Every physics step the trigger world tests the live colliders; a pair that
// starts touching calls OnContact on the components of each collider's own object, with the
// other collider. Disabling a collider or hiding its object drops its touching pairs.

#include <cstdint>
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
  // The same, kept from the last call while neither the object's placement (nor its parents')
  // nor the shape changed: most colliders of a level stand still in most steps.
  void KeptSegment(Vec3& a, Vec3& b, float& radius) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  // The shape's sizes, compared to tell whether a kept segment still holds.
  virtual Vec3 Shape() const = 0;

 private:
  mutable uint64_t keptVersion_ = 0;  // transform chain version of the kept segment; 0 = none
  mutable Vec3 keptCenter_, keptShape_, keptA_, keptB_;
  mutable float keptRadius_ = 0;
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;  // metres
  void Segment(Vec3& a, Vec3& b, float& r) const override;

 protected:
  Vec3 Shape() const override { return {radius, 0, 0}; }
};

// Upright capsule (along the object's Y axis).
class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;  // metres
  float height = 2.0f;  // metres, end to end
  void Segment(Vec3& a, Vec3& b, float& r) const override;

 protected:
  Vec3 Shape() const override { return {radius, height, 0}; }
};

class TriggerWorld : public SceneSystem {
 public:
  explicit TriggerWorld(Engine& engine);
  ~TriggerWorld() override;
  static TriggerWorld* Of(Engine& engine);

  void Add(Collider& collider);
  void Remove(Collider& collider);
  void AfterPhysicsStep(float dt) override;
  size_t TouchingPairs() const { return touching_.Size(); }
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

  struct Pair {
    Collider* x;
    Collider* y;
  };
  // A set of pair keys with open addressing: a lookup is one or two probes where a sorted list
  // or a node set would pay a search or an allocation per pair, every step.
  class PairSet {
   public:
    void Clear();
    bool Contains(uint64_t key) const;
    void Insert(uint64_t key);
    // Drops every pair that involves the collider with this handle index.
    void EraseIndex(uint32_t index);
    size_t Size() const { return size_; }
    void Swap(PairSet& other) noexcept {
      slots_.swap(other.slots_);
      std::swap(size_, other.size_);
    }

   private:
    size_t Slot(uint64_t key) const;
    void Grow();
    std::vector<uint64_t> slots_;  // 0 = empty; no pair has key 0, its two indices differ
    size_t size_ = 0;
  };

  Engine& engine_;
  std::vector<Collider*> colliders_;
  PairSet touching_;  // after the last step
  PairSet current_;   // found in this step
  std::vector<Pair> begun_;
  std::vector<Entry> entries_;  // sorted by boundsMin.z for the sweep
  std::vector<Entry> sorted_;   // scratch for the sort
  std::vector<uint32_t> order_; // the last step's order, as indices into colliders_
  // The sweep's hot values, side by side in the entries' order.
  std::vector<float> minZ_, maxZ_, minX_, maxX_;
};

}  // namespace qor::engine
