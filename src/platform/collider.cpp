#include "platform/collider.h"

#include <algorithm>

#include "platform/game_object.h"

namespace qor::engine {
namespace {
TriggerWorld* g_world = nullptr;

// Squared distance between segments p1-q1 and p2-q2.
float SegmentDistanceSquared(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2) {
  const Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const float a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r);
  float s = 0, t = 0;
  if (a <= 1e-9f && e <= 1e-9f) return Dot(r, r);
  if (a <= 1e-9f) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = Dot(d1, r);
    if (e <= 1e-9f) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = Dot(d1, d2);
      const float denom = a * e - b * b;
      s = denom != 0 ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  const Vec3 diff = (p1 + d1 * s) - (p2 + d2 * t);
  return Dot(diff, diff);
}
}  // namespace

Vec3 Collider::WorldCenter() const { return GetTransform().TransformPoint(center); }

void Collider::OnEnable() {
  if (TriggerWorld* world = TriggerWorld::Of(GetEngine())) world->Add(*this);
}

void Collider::OnDisable() {
  if (TriggerWorld* world = TriggerWorld::Of(GetEngine())) world->Remove(*this);
}

void Collider::KeptSegment(Vec3& a, Vec3& b, float& radius) const {
  const uint64_t version = GetTransform().ChainVersion();
  const Vec3 shape = Shape();
  if (version != keptVersion_ || center != keptCenter_ || shape != keptShape_) {
    Segment(keptA_, keptB_, keptRadius_);
    keptVersion_ = version;
    keptCenter_ = center;
    keptShape_ = shape;
  }
  a = keptA_;
  b = keptB_;
  radius = keptRadius_;
}

void SphereCollider::Segment(Vec3& a, Vec3& b, float& r) const {
  const Transform::Pose pose = GetTransform().WorldPose();
  a = b = pose.Apply(center);
  const Vec3 s = pose.scale;
  r = radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}

void CapsuleCollider::Segment(Vec3& a, Vec3& b, float& r) const {
  const Transform::Pose pose = GetTransform().WorldPose();
  const Vec3 s = pose.scale;
  r = radius * std::max(std::fabs(s.x), std::fabs(s.z));
  const float half = std::max(0.0f, height * std::fabs(s.y) * 0.5f - r);
  const Vec3 c = pose.Apply(center);
  const Vec3 up = pose.rotation.Rotate({0, 1, 0});
  a = c - up * half;
  b = c + up * half;
}

TriggerWorld::TriggerWorld(Engine& engine) : engine_(engine) {
  g_world = this;
  engine_.AddSystem(this);
}

TriggerWorld::~TriggerWorld() {
  engine_.RemoveSystem(this);
  if (g_world == this) g_world = nullptr;
}

TriggerWorld* TriggerWorld::Of(Engine&) { return g_world; }

void TriggerWorld::Add(Collider& collider) {
  if (std::find(colliders_.begin(), colliders_.end(), &collider) == colliders_.end()) {
    colliders_.push_back(&collider);
    if (order_.size() + 1 == colliders_.size()) order_.push_back(static_cast<uint32_t>(colliders_.size() - 1));
  }
}

void TriggerWorld::Remove(Collider& collider) {
  const auto it = std::find(colliders_.begin(), colliders_.end(), &collider);
  if (it != colliders_.end()) {
    const auto gone = static_cast<uint32_t>(it - colliders_.begin());
    colliders_.erase(it);
    // The last order stays, without the collider that left and with the later ones moved down.
    if (order_.size() == colliders_.size() + 1) {
      std::erase(order_, gone);
      for (uint32_t& i : order_)
        if (i > gone) --i;
    } else {
      order_.clear();
    }
  }
  touching_.EraseIndex(collider.GetHandle().index);
}

void TriggerWorld::PairSet::Clear() {
  std::fill(slots_.begin(), slots_.end(), 0);
  size_ = 0;
}

size_t TriggerWorld::PairSet::Slot(uint64_t key) const {
  // Fibonacci hashing spreads the two packed indices over the table.
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & (slots_.size() - 1);
}

bool TriggerWorld::PairSet::Contains(uint64_t key) const {
  if (slots_.empty()) return false;
  for (size_t i = Slot(key);; i = (i + 1) & (slots_.size() - 1)) {
    if (slots_[i] == key) return true;
    if (slots_[i] == 0) return false;
  }
}

void TriggerWorld::PairSet::Insert(uint64_t key) {
  if ((size_ + 1) * 2 > slots_.size()) Grow();
  size_t i = Slot(key);
  while (slots_[i] != 0) {
    if (slots_[i] == key) return;
    i = (i + 1) & (slots_.size() - 1);
  }
  slots_[i] = key;
  ++size_;
}

void TriggerWorld::PairSet::Grow() {
  std::vector<uint64_t> old;
  old.swap(slots_);
  slots_.assign(std::max<size_t>(64, old.size() * 2), 0);
  size_ = 0;
  for (uint64_t key : old)
    if (key != 0) Insert(key);
}

void TriggerWorld::PairSet::EraseIndex(uint32_t index) {
  // Rare (a collider switched off): rebuild without the pairs that involve it.
  std::vector<uint64_t> keep;
  for (uint64_t key : slots_)
    if (key != 0 && static_cast<uint32_t>(key >> 32) != index && static_cast<uint32_t>(key) != index) keep.push_back(key);
  Clear();
  for (uint64_t key : keep) Insert(key);
}

uint64_t TriggerWorld::PairKey(const Collider& x, const Collider& y) {
  uint32_t i = x.GetHandle().index, j = y.GetHandle().index;
  if (i > j) std::swap(i, j);
  return (static_cast<uint64_t>(i) << 32) | j;
}

void TriggerWorld::Notify(Collider& self, Collider& other) {
  const Ref<Collider> otherRef(&other);
  GameObject& object = self.Object();
  // Index loop: a contact handler may add components.
  for (size_t i = 0; i < object.Components().size(); ++i) {
    Component* c = object.Components()[i].get();
    if (c->IsLive() && otherRef) c->OnContact(other);
  }
}

void TriggerWorld::AfterPhysicsStep(float) {
  // Broad phase: sort and sweep along Z, the long axis of a level's row of stages, then cheap
  // box tests on X and Y before the exact segment distance. The order of the last step is
  // sorted again by insertion: colliders move little between steps, so it is nearly sorted.
  entries_.clear();
  for (Collider* c : colliders_) {
    Entry e{c, {}, {}, 0, {}, {}};
    c->KeptSegment(e.a, e.b, e.radius);
    const Vec3 r{e.radius, e.radius, e.radius};
    e.boundsMin = Vec3{std::min(e.a.x, e.b.x), std::min(e.a.y, e.b.y), std::min(e.a.z, e.b.z)} - r;
    e.boundsMax = Vec3{std::max(e.a.x, e.b.x), std::max(e.a.y, e.b.y), std::max(e.a.z, e.b.z)} + r;
    entries_.push_back(e);
  }
  const size_t n = entries_.size();
  if (order_.size() != n) {
    order_.resize(n);
    for (size_t i = 0; i < n; ++i) order_[i] = static_cast<uint32_t>(i);
  }
  for (size_t i = 1; i < n; ++i) {
    const uint32_t moving = order_[i];
    const float z = entries_[moving].boundsMin.z;
    size_t j = i;
    for (; j > 0 && entries_[order_[j - 1]].boundsMin.z > z; --j) order_[j] = order_[j - 1];
    order_[j] = moving;
  }
  sorted_.resize(n);
  for (size_t i = 0; i < n; ++i) sorted_[i] = entries_[order_[i]];
  entries_.swap(sorted_);
  minZ_.resize(n);
  maxZ_.resize(n);
  minX_.resize(n);
  maxX_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    minZ_[i] = entries_[i].boundsMin.z;
    maxZ_[i] = entries_[i].boundsMax.z;
    minX_[i] = entries_[i].boundsMin.x;
    maxX_[i] = entries_[i].boundsMax.x;
  }

  current_.Clear();
  begun_.clear();
  for (size_t i = 0; i < n; ++i) {
    const float endZ = maxZ_[i], lowX = minX_[i], highX = maxX_[i];
    for (size_t j = i + 1; j < n && minZ_[j] <= endZ; ++j) {
      if (minX_[j] > highX || maxX_[j] < lowX) continue;
      const Entry& p = entries_[i];
      const Entry& q = entries_[j];
      if (q.boundsMin.y > p.boundsMax.y || q.boundsMax.y < p.boundsMin.y) continue;
      if (&p.collider->Object() == &q.collider->Object()) continue;
      const float reach = p.radius + q.radius;
      if (SegmentDistanceSquared(p.a, p.b, q.a, q.b) > reach * reach) continue;
      const uint64_t key = PairKey(*p.collider, *q.collider);
      current_.Insert(key);
      if (!touching_.Contains(key)) begun_.push_back({p.collider, q.collider});
    }
  }
  touching_.Swap(current_);
  // Contacts run after the whole test, so handlers that disable colliders cannot upset it.
  for (const Pair& pair : begun_) {
    const Ref<Collider> x(pair.x), y(pair.y);
    if (x && y && x->IsLive() && y->IsLive()) Notify(*x, *y);
    if (x && y && x->IsLive() && y->IsLive()) Notify(*y, *x);
  }
}

}  // namespace qor::engine
