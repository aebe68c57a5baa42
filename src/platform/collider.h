#pragma once
// Trigger colliders. Every physics step the trigger world tests the live colliders; a pair that
// starts touching calls OnContact on the components of each collider's own object, with the
// other collider. Disabling a collider or hiding its object drops its touching pairs.
//
// Each collider is on a layer, and the world says which layers meet: always, never, or only
// while one of the two colliders is asleep. Pairs of layers that do not meet are never tested,
// and a collider whose layer meets none is out of the test altogether. By default every layer
// meets every other.

#include <cstdint>
#include <vector>

#include "platform/component.h"
#include "platform/engine.h"
#include "platform/math.h"

namespace qor::engine {

// Squared distance between the segments p1-q1 and p2-q2; the upright one for two segments that
// run straight up, the same to the bit.
float SegmentDistanceSquared(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2);
float UprightSegmentDistanceSquared(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2);

class Collider : public Component {
 public:
  Vec3 center{};  // offset from the object, in its local space
  Vec3 WorldCenter() const;
  // Lowest and highest points of the core segment in world space, and the radius around it.
  virtual void Segment(Vec3& a, Vec3& b, float& radius) const = 0;
  int Layer() const { return layer_; }
  // 0 to TriggerWorld::kLayers - 1. A collider in the world keeps its place in it (out of the
  // test on a layer that meets none), its touching pairs dropped.
  void SetLayer(int layer);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnSleepChanged(bool sleeping) override;
  // The shape's sizes, compared to tell whether a kept segment still holds.
  virtual Vec3 Shape() const = 0;

 private:
  friend class TriggerWorld;
  // The segment is kept while neither the object's placement (nor its parents') nor the shape
  // changes: most colliders of a level stand still in most steps. This works it out anew when
  // it no longer holds, and says so; the trigger world alone asks, and copies it only then.
  bool RenewKeptSegment() const;
  mutable uint64_t keptVersion_ = 0;  // transform chain version of the kept segment; 0 = none
  mutable Vec3 keptCenter_, keptShape_, keptA_, keptB_;
  mutable float keptRadius_ = 0;
  uint8_t layer_ = 0;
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

  static constexpr int kLayers = 32;
  enum class Meeting : uint8_t {
    Never,
    Always,
    // Only while one of the two is asleep. Such a pair is told of exactly when it would be were
    // the layers always meeting, and one of the two is asleep as the step tests it: a collider
    // that falls asleep keeps the pairs it touched, awake, in the step before.
    WhileAsleep,
  };
  // Both ways round. Colliders already in the world are tested anew in the next step.
  void SetMeeting(int layerA, int layerB, Meeting meeting);
  Meeting Meets(int layerA, int layerB) const;

  void Add(Collider& collider);
  void Remove(Collider& collider);
  bool Holds(const Collider& collider) const;
  void LayerChanged(Collider& collider);
  // The collider's segment is worked out again in the next step (it fell asleep or woke).
  void Refresh(Collider& collider);
  void AfterPhysicsStep(float dt) override;
  size_t TouchingPairs() const { return touching_.Size(); }
  // The colliders tested: those on a layer that meets none are not counted.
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
    bool tested = false;    // worked out in a step since it joined
    bool upright = false;   // its segment runs straight up (or is a point)
    // Between two steps: its sleep changed, and whether it slept before.
    bool sleepChanged = false;
    bool sleptBefore = false;
    uint8_t layer = 0;
    // The layers it meets with the other collider awake and asleep, as it sleeps or not.
    uint32_t meetsAwake = 0, meetsAsleep = 0;
  };
  // What the sweep reads of an entry, side by side: its bounds across, its layer's bit in the
  // mask that its sleep picks, and the layers it meets.
  struct Hot {
    float minZ, maxZ, minX, maxX;
    uint32_t bitAwake, bitAsleep;  // the layer's bit in one of them, 0 in the other
    uint32_t meetsAwake, meetsAsleep;
    bool Meets(const Hot& other) const {
      return ((meetsAwake & other.bitAwake) | (meetsAsleep & other.bitAsleep)) != 0;
    }
  };
  Hot HotOf(const Entry& e) const;
  void Classify(Entry& e) const;
  bool MeetsAny(int layer) const { return always_[layer] != 0 || whileAsleep_[layer] != 0; }
  // The pairs that a collider fallen asleep since the last step touched in it with colliders
  // awake then, on layers that meet only while one sleeps: kept as the touching pairs they were.
  void KeepPairsOfFallenAsleep();
  static constexpr size_t kNone = ~size_t{0};
  size_t IndexOf(const Collider& collider) const;  // in colliders_, or kNone
  bool DropIdle(const Collider& collider);         // out of idle_; false when not there
  static uint64_t PairKey(const Collider& x, const Collider& y);
  void Notify(Collider& self, Collider& other);
  bool Update(Entry& e);
  void GatherStill();
  // Earlier in the Z order the test reports pairs in, ties by the order of joining.
  bool Before(uint32_t x, uint32_t y) const;
  // `ordered`: x is known to come before y. Touching puts them in the Z order.
  bool Touching(uint32_t& x, uint32_t& y, bool ordered) const;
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
  // By layer, the layers it meets always and only while one of the two sleeps.
  uint32_t always_[kLayers];
  uint32_t whileAsleep_[kLayers];
  std::vector<Collider*> colliders_;  // tested, in the order they joined
  std::vector<Collider*> idle_;       // on a layer that meets none
  std::vector<Collider*> sleepChanged_;  // since the last step
  std::vector<Entry> entries_;        // one per collider, in the same order
  PairSet touching_;  // after the last step
  PairSet current_;   // found in this step
  std::vector<Pair> begun_;
  // This step's moving entries in Z order, sorted again from the last step's order: movers move
  // little between steps, so it is nearly sorted.
  std::vector<uint32_t> moving_;
  std::vector<Hot> movingHot_;
  std::vector<uint8_t> movingByHandle_;  // by a collider's handle index: tested this step
  // The still set in Z order, with its hot values side by side; an entry that has moved since
  // it was gathered is skipped until the set is gathered again.
  std::vector<uint32_t> still_;
  std::vector<Hot> stillHot_;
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
