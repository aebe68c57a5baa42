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
  // nor the shape changed: most colliders of a level stand still in most steps. True when it
  // was worked out anew.
  bool KeptSegment(Vec3& a, Vec3& b, float& radius) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnSleepChanged(bool sleeping) override;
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

// The test keeps still colliders out of its work: a collider that has not moved for a while
// joins the still set, sorted once along Z, and only the moving ones are tested, against each
// other and against it. A pair of two still colliders touches as it did. A sleeping object's
// colliders are still without being looked at (its object does not move); one that starts
// moving leaves the set at once.
class TriggerWorld : public SceneSystem {
 public:
  explicit TriggerWorld(Engine& engine);
  ~TriggerWorld() override;
  static TriggerWorld* Of(Engine& engine);

  void Add(Collider& collider);
  void Remove(Collider& collider);
  // The collider's segment is worked out again in the next step (it fell asleep or woke).
  void Refresh(Collider& collider);
  void AfterPhysicsStep(float dt) override;
  size_t TouchingPairs() const { return touching_.Size(); }
  size_t ColliderCount() const { return colliders_.size(); }
  // Of the last step: the colliders tested as moving, and those kept as still.
  size_t MovingCount() const { return moving_.size(); }
  size_t StillCount() const { return stillCount_; }

 private:
  // A collider's place in the world: its segment and bounds as last worked out, whether it
  // moved lately and whether the still set holds it.
  struct Entry {
    Collider* collider = nullptr;
    const GameObject* object = nullptr;  // the collider's, at hand for the test
    Vec3 a{}, b{};
    float radius = 0;
    Vec3 boundsMin{}, boundsMax{};
    int quietSteps = 0;     // steps since it last moved
    bool fresh = true;      // to be worked out in the next step, whatever its version says
    bool still = false;     // in the still set
    bool sleeping = false;  // on a sleeping object, as of the last refresh
    bool listed = false;    // in moving_
  };
  static uint64_t PairKey(const Collider& x, const Collider& y);
  void Notify(Collider& self, Collider& other);
  bool Update(Entry& e);
  void GatherStill();
  // Earlier in the Z order the test reports pairs in, ties by the order of joining.
  bool Before(uint32_t x, uint32_t y) const;
  // `ordered`: x is known to come before y.
  void TestPair(uint32_t x, uint32_t y, bool ordered);

  struct Pair {
    Collider* x;
    Collider* y;
    uint32_t ix, iy;  // indices into entries_, x before y
  };
  // A set of pair keys with open addressing: a lookup is one or two probes where a sorted list
  // or a node set would pay a search or an allocation per pair, every step. The keys are also
  // kept in a list, so clearing and walking the set cost what it holds, not its table.
  class PairSet {
   public:
    void Clear();
    bool Contains(uint64_t key) const;
    void Insert(uint64_t key);
    // Drops every pair that involves the collider with this handle index.
    void EraseIndex(uint32_t index);
    size_t Size() const { return keys_.size(); }
    const std::vector<uint64_t>& Keys() const { return keys_; }
    void Swap(PairSet& other) noexcept {
      slots_.swap(other.slots_);
      keys_.swap(other.keys_);
    }

   private:
    size_t Slot(uint64_t key) const;
    size_t Find(uint64_t key) const;  // the slot of a key it holds
    void Grow();
    std::vector<uint64_t> slots_;  // 0 = empty; no pair has key 0, its two indices differ
    std::vector<uint64_t> keys_;
    std::vector<size_t> found_;    // scratch for Clear
  };

  Engine& engine_;
  std::vector<Collider*> colliders_;  // in the order they joined
  std::vector<Entry> entries_;        // one per collider, in the same order
  PairSet touching_;  // after the last step
  PairSet current_;   // found in this step
  std::vector<Pair> begun_;
  // This step's moving entries in Z order, sorted again from the last step's order: movers move
  // little between steps, so it is nearly sorted.
  std::vector<uint32_t> moving_;
  std::vector<float> movingMinZ_, movingMaxZ_, movingMinX_, movingMaxX_;  // their hot values
  std::vector<uint8_t> movingByHandle_;  // by a collider's handle index: tested this step
  // The still set in Z order, with its hot values side by side; an entry that has moved since
  // it was gathered is skipped until the set is gathered again.
  std::vector<uint32_t> still_;
  std::vector<float> stillMinZ_, stillMaxZ_, stillMinX_, stillMaxX_;
  float stillLongestZ_ = 0;  // the largest extent along Z in the still set
  size_t stillCount_ = 0;
  int stepsSinceGather_ = 0;
  // The entries a step looks at: all but the sleeping ones in the still set, which nothing but
  // waking (or leaving) brings back.
  std::vector<uint32_t> watched_;
  bool watchedOutdated_ = true;
  void Watch();
};

}  // namespace qor::engine
