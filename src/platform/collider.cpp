#include "platform/collider.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/game_object.h"

namespace qor::engine {
namespace {
TriggerWorld* g_world = nullptr;

// Steps a collider stands still before it joins the still set, and steps between two gatherings
// of the set: a unit that halts for a moment stays with the moving ones.
constexpr int kQuietSteps = 10;
constexpr int kGatherEvery = 10;

// Squared distance between segments p1-q1 and p2-q2. `kUpright`: both run straight up (their
// ends share x and z), so every product with an x or z of a direction is a zero and is left
// out; the sums keep their order, and the result is the general one's to the bit (but for the
// sign of a zero, which nothing after the squares can tell).
template <bool kUpright>
float SegmentDistanceSquared(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2) {
  const Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const auto along = [](Vec3 d, Vec3 v) { return kUpright ? d.y * v.y : Dot(d, v); };
  const float a = along(d1, d1), e = along(d2, d2), f = along(d2, r);
  float s = 0, t = 0;
  if (a <= 1e-9f && e <= 1e-9f) return Dot(r, r);
  if (a <= 1e-9f) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = along(d1, r);
    if (e <= 1e-9f) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = along(d1, d2);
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
  if constexpr (kUpright) {
    const float dy = (p1.y + d1.y * s) - (p2.y + d2.y * t);
    return r.x * r.x + dy * dy + r.z * r.z;
  } else {
    const Vec3 diff = (p1 + d1 * s) - (p2 + d2 * t);
    return Dot(diff, diff);
  }
}
}  // namespace

float SegmentDistanceSquared(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2) { return SegmentDistanceSquared<false>(p1, q1, p2, q2); }
float UprightSegmentDistanceSquared(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2) {
  return SegmentDistanceSquared<true>(p1, q1, p2, q2);
}

Vec3 Collider::WorldCenter() const { return GetTransform().TransformPoint(center); }

void Collider::OnEnable() {
  if (TriggerWorld* world = TriggerWorld::Of(GetEngine())) world->Add(*this);
}

void Collider::OnDisable() {
  if (TriggerWorld* world = TriggerWorld::Of(GetEngine())) world->Remove(*this);
}

void Collider::SetLayer(int layer) {
  const auto clamped = static_cast<uint8_t>(std::clamp(layer, 0, TriggerWorld::kLayers - 1));
  if (clamped == layer_) return;
  layer_ = clamped;
  if (TriggerWorld* world = TriggerWorld::Of(GetEngine())) world->LayerChanged(*this);
}

void Collider::OnSleepChanged(bool) {
  if (TriggerWorld* world = TriggerWorld::Of(GetEngine())) world->Refresh(*this);
}

bool Collider::RenewKeptSegment() const {
  const uint64_t version = GetTransform().ChainVersion();
  const Vec3 shape = Shape();
  if (version == keptVersion_ && center == keptCenter_ && shape == keptShape_) return false;
  Segment(keptA_, keptB_, keptRadius_);
  keptVersion_ = version;
  keptCenter_ = center;
  keptShape_ = shape;
  return true;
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
  if (pose.rotation.x == 0 && pose.rotation.z == 0 && center.x == 0 && center.z == 0) {
    // Turned about Y only (as units turn) and centred on its axis: the rotation leaves the
    // axis and the centre where they were, to the bit, so only the sums along Y are left.
    const float y = pose.position.y + center.y * s.y;
    a = {pose.position.x, y - half, pose.position.z};
    b = {pose.position.x, y + half, pose.position.z};
    return;
  }
  const Vec3 c = pose.Apply(center);
  const Vec3 up = pose.rotation.Rotate({0, 1, 0});
  a = c - up * half;
  b = c + up * half;
}

TriggerWorld::TriggerWorld(Engine& engine) : engine_(engine) {
  std::fill(std::begin(always_), std::end(always_), ~0u);
  std::fill(std::begin(whileAsleep_), std::end(whileAsleep_), 0u);
  g_world = this;
  engine_.AddSystem(this);
}

TriggerWorld::~TriggerWorld() {
  engine_.RemoveSystem(this);
  if (g_world == this) g_world = nullptr;
}

TriggerWorld* TriggerWorld::Of(Engine&) { return g_world; }

void TriggerWorld::SetMeeting(int layerA, int layerB, Meeting meeting) {
  if (layerA < 0 || layerB < 0 || layerA >= kLayers || layerB >= kLayers || Meets(layerA, layerB) == meeting) return;
  for (auto [from, to] : {std::pair{layerA, layerB}, std::pair{layerB, layerA}}) {
    const uint32_t bit = 1u << to;
    always_[from] = meeting == Meeting::Always ? always_[from] | bit : always_[from] & ~bit;
    whileAsleep_[from] = meeting == Meeting::WhileAsleep ? whileAsleep_[from] | bit : whileAsleep_[from] & ~bit;
  }
  // Those whose layer now meets none leave, those whose layer meets some again join; every
  // pair is tested anew.
  std::vector<Collider*> leaving, joining;
  for (Collider* c : colliders_)
    if (!MeetsAny(c->Layer())) leaving.push_back(c);
  for (Collider* c : idle_)
    if (MeetsAny(c->Layer())) joining.push_back(c);
  for (Collider* c : leaving) {
    Remove(*c);
    idle_.push_back(c);
  }
  for (Collider* c : joining) {
    std::erase(idle_, c);
    Add(*c);
  }
  for (Entry& e : entries_) {
    e.fresh = true;
    Classify(e);
  }
  watchedOutdated_ = true;
}

TriggerWorld::Meeting TriggerWorld::Meets(int layerA, int layerB) const {
  if (layerA < 0 || layerB < 0 || layerA >= kLayers || layerB >= kLayers) return Meeting::Never;
  const uint32_t bit = 1u << layerB;
  if (always_[layerA] & bit) return Meeting::Always;
  return whileAsleep_[layerA] & bit ? Meeting::WhileAsleep : Meeting::Never;
}

void TriggerWorld::Classify(Entry& e) const {
  e.meetsAwake = always_[e.layer] | (e.sleeping ? whileAsleep_[e.layer] : 0u);
  e.meetsAsleep = always_[e.layer] | whileAsleep_[e.layer];
}

TriggerWorld::Hot TriggerWorld::HotOf(const Entry& e) const {
  const uint32_t bit = 1u << e.layer;
  return {e.boundsMin.z, e.boundsMax.z, e.boundsMin.x, e.boundsMax.x, e.sleeping ? 0u : bit, e.sleeping ? bit : 0u,
          e.meetsAwake, e.meetsAsleep};
}

size_t TriggerWorld::IndexOf(const Collider& collider) const {
  // From the back: the one asked about is most often the last to join, set on its layer as its
  // object is built.
  const auto it = std::find(colliders_.rbegin(), colliders_.rend(), &collider);
  return it == colliders_.rend() ? kNone : static_cast<size_t>(colliders_.rend() - it) - 1;
}

bool TriggerWorld::Holds(const Collider& collider) const {
  return IndexOf(collider) != kNone || std::find(idle_.rbegin(), idle_.rend(), &collider) != idle_.rend();
}

bool TriggerWorld::DropIdle(const Collider& collider) {
  // From the back, as IndexOf looks.
  const auto idle = std::find(idle_.rbegin(), idle_.rend(), &collider);
  if (idle == idle_.rend()) return false;
  idle_.erase(std::next(idle).base());
  return true;
}

void TriggerWorld::Add(Collider& collider) {
  if (Holds(collider)) return;
  if (!MeetsAny(collider.Layer())) {
    idle_.push_back(&collider);
    return;
  }
  colliders_.push_back(&collider);
  Entry entry;
  entry.collider = &collider;
  entry.object = &collider.Object();
  entry.sleeping = collider.IsSleeping();
  entry.layer = static_cast<uint8_t>(collider.Layer());
  Classify(entry);
  entries_.push_back(entry);
  watchedOutdated_ = true;
}

void TriggerWorld::LayerChanged(Collider& collider) {
  const size_t at = IndexOf(collider);
  if (at == kNone) {
    if (MeetsAny(collider.Layer()) && DropIdle(collider)) Add(collider);
  } else if (!MeetsAny(collider.Layer())) {
    Remove(collider);
    idle_.push_back(&collider);
  } else {
    // It keeps its place in the order of joining; its pairs begin anew.
    Entry& e = entries_[at];
    e.layer = collider.Layer();
    e.fresh = true;
    Classify(e);
    touching_.EraseIndex(collider.GetHandle().index);
    watchedOutdated_ = true;
  }
}

void TriggerWorld::Remove(Collider& collider) {
  std::erase(sleepChanged_, &collider);
  const size_t at = IndexOf(collider);
  if (at == kNone) {
    DropIdle(collider);
  } else {
    const auto gone = static_cast<uint32_t>(at);
    colliders_.erase(colliders_.begin() + at);
    if (entries_[gone].still) --stillCount_;
    entries_.erase(entries_.begin() + gone);
    watchedOutdated_ = true;
    // The still set keeps its order, without the collider that left and with the later ones
    // moved down.
    size_t kept = 0;
    for (size_t k = 0; k < still_.size(); ++k) {
      uint32_t i = still_[k];
      if (i == gone) continue;
      if (i > gone) --i;
      still_[kept] = i;
      stillHot_[kept] = stillHot_[k];
      ++kept;
    }
    std::erase(moving_, gone);
    for (uint32_t& i : moving_)
      if (i > gone) --i;
    still_.resize(kept);
    stillHot_.resize(kept);
  }
  touching_.EraseIndex(collider.GetHandle().index);
}

void TriggerWorld::Refresh(Collider& collider) {
  if (!MeetsAny(collider.Layer())) return;  // out of the test: nothing of it is kept
  const size_t at = IndexOf(collider);
  if (at == kNone) return;
  Entry& e = entries_[at];
  e.fresh = true;
  const bool sleeping = collider.IsSleeping();
  if (sleeping != e.sleeping && !e.sleepChanged) {
    e.sleepChanged = true;
    e.sleptBefore = e.sleeping;
    sleepChanged_.push_back(&collider);
  }
  e.sleeping = sleeping;
  Classify(e);
  watchedOutdated_ = true;
}

void TriggerWorld::PairSet::Clear() {
  if (keys_.size() * 4 >= slots_.size()) {
    std::fill(slots_.begin(), slots_.end(), 0);
  } else {
    // Slot by slot: every key's slot is found before any is emptied, so no probe stops short.
    found_.clear();
    for (uint64_t key : keys_) found_.push_back(Find(key));
    for (size_t i : found_) slots_[i] = 0;
  }
  keys_.clear();
}

size_t TriggerWorld::PairSet::Find(uint64_t key) const {
  size_t i = Slot(key);
  while (slots_[i] != key) i = (i + 1) & (slots_.size() - 1);
  return i;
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
  if ((keys_.size() + 1) * 2 > slots_.size()) Grow();
  size_t i = Slot(key);
  while (slots_[i] != 0) {
    if (slots_[i] == key) return;
    i = (i + 1) & (slots_.size() - 1);
  }
  slots_[i] = key;
  keys_.push_back(key);
}

void TriggerWorld::PairSet::Grow() {
  slots_.assign(std::max<size_t>(64, slots_.size() * 2), 0);
  for (uint64_t key : keys_) {
    size_t i = Slot(key);
    while (slots_[i] != 0) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = key;
  }
}

void TriggerWorld::PairSet::EraseIndex(uint32_t index) {
  // A collider switched off (a unit dying): rebuild without the pairs that involve it, when it
  // has any. The keys are put back in their order.
  const auto involves = [index](uint64_t key) {
    return static_cast<uint32_t>(key >> 32) == index || static_cast<uint32_t>(key) == index;
  };
  if (std::none_of(keys_.begin(), keys_.end(), involves)) return;
  std::vector<uint64_t> keep;
  for (uint64_t key : keys_)
    if (!involves(key)) keep.push_back(key);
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

bool TriggerWorld::Update(Entry& e) {
  // A sleeping object does not move: its colliders are worked out once as it falls asleep.
  if (!e.fresh && e.sleeping) return false;
  // The entry holds the kept segment since it was last worked out: copied only when new.
  const bool changed = e.collider->RenewKeptSegment() || e.fresh;
  e.fresh = false;
  e.tested = true;
  if (!changed) return false;
  const Collider& c = *e.collider;
  e.a = c.keptA_;
  e.b = c.keptB_;
  e.radius = c.keptRadius_;
  e.upright = e.a.x == e.b.x && e.a.z == e.b.z;
  const Vec3 r{e.radius, e.radius, e.radius};
  e.boundsMin = Vec3{std::min(e.a.x, e.b.x), std::min(e.a.y, e.b.y), std::min(e.a.z, e.b.z)} - r;
  e.boundsMax = Vec3{std::max(e.a.x, e.b.x), std::max(e.a.y, e.b.y), std::max(e.a.z, e.b.z)} + r;
  return true;
}

bool TriggerWorld::Before(uint32_t x, uint32_t y) const {
  const float zx = entries_[x].boundsMin.z, zy = entries_[y].boundsMin.z;
  return zx < zy || (zx == zy && x < y);
}

void TriggerWorld::GatherStill() {
  // The set keeps its order; those that have been quiet long enough are merged in.
  std::vector<uint32_t> joining;
  for (uint32_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    if (!e.still && e.quietSteps >= kQuietSteps) {
      e.still = true;
      joining.push_back(i);
    }
  }
  std::erase_if(still_, [this](uint32_t i) { return !entries_[i].still; });
  const auto before = [this](uint32_t x, uint32_t y) { return Before(x, y); };
  std::sort(joining.begin(), joining.end(), before);
  std::vector<uint32_t> merged(still_.size() + joining.size());
  std::merge(still_.begin(), still_.end(), joining.begin(), joining.end(), merged.begin(), before);
  still_.swap(merged);
  const size_t n = still_.size();
  stillHot_.resize(n);
  stillLongestZ_ = 0;
  for (size_t k = 0; k < n; ++k) {
    const Entry& e = entries_[still_[k]];
    stillHot_[k] = HotOf(e);
    stillLongestZ_ = std::max(stillLongestZ_, e.boundsMax.z - e.boundsMin.z);
  }
  stillCount_ = n;
  stepsSinceGather_ = 0;
  watchedOutdated_ = true;
}

void TriggerWorld::Watch() {
  watched_.clear();
  for (uint32_t i = 0; i < entries_.size(); ++i)
    if (!(entries_[i].still && entries_[i].sleeping && !entries_[i].fresh)) watched_.push_back(i);
  watchedOutdated_ = false;
}

bool TriggerWorld::Touching(uint32_t& x, uint32_t& y, bool ordered) const {
  // The pair is measured in the Z order, as a sweep over every collider meets it.
  if (!ordered && Before(y, x)) std::swap(x, y);
  const Entry& p = entries_[x];
  const Entry& q = entries_[y];
  if (q.boundsMin.y > p.boundsMax.y || q.boundsMax.y < p.boundsMin.y) return false;
  if (p.object == q.object) return false;
  const float reach = p.radius + q.radius;
  const float distance = p.upright && q.upright ? SegmentDistanceSquared<true>(p.a, p.b, q.a, q.b)
                                                : SegmentDistanceSquared<false>(p.a, p.b, q.a, q.b);
  return distance <= reach * reach;
}

void TriggerWorld::TestPair(uint32_t x, uint32_t y, bool ordered) {
  if (!Touching(x, y, ordered)) return;
  const Entry& p = entries_[x];
  const Entry& q = entries_[y];
  const uint64_t key = PairKey(*p.collider, *q.collider);
  current_.Insert(key);
  if (!touching_.Contains(key)) begun_.push_back({p.collider, q.collider, x, y});
}

void TriggerWorld::KeepPairsOfFallenAsleep() {
  // Rare (a unit put to sleep where it stands): a plain test against every collider, with the
  // segments of the last step, which no entry has been worked out past yet.
  for (Collider* c : sleepChanged_) {
    const size_t at = IndexOf(*c);
    if (at == kNone) continue;
    const auto x = static_cast<uint32_t>(at);
    const Entry& e = entries_[x];
    if (!e.sleeping || e.sleptBefore || !e.tested) continue;
    const uint32_t onlyAsleep = whileAsleep_[e.layer];
    for (uint32_t y = 0; y < entries_.size(); ++y) {
      const Entry& o = entries_[y];
      const bool wasAwake = o.sleepChanged ? !o.sleptBefore : !o.sleeping;
      if (y == x || !o.tested || !wasAwake || !(onlyAsleep & (1u << o.layer))) continue;
      uint32_t p = x, q = y;
      if (Touching(p, q, false)) touching_.Insert(PairKey(*entries_[p].collider, *entries_[q].collider));
    }
  }
  for (Collider* c : sleepChanged_) {
    if (const size_t at = IndexOf(*c); at != kNone) entries_[at].sleepChanged = false;
  }
  sleepChanged_.clear();
}

void TriggerWorld::AfterPhysicsStep(float) {
  if (!sleepChanged_.empty()) KeepPairsOfFallenAsleep();
  // Colliders that moved are worked out again and leave the still set; those quiet long enough
  // join it, a few steps at a time.
  size_t waiting = 0;
  if (watchedOutdated_) Watch();
  for (uint32_t i : watched_) {
    Entry& e = entries_[i];
    if (Update(e)) {
      e.quietSteps = 0;
      if (e.still) {
        e.still = false;
        --stillCount_;
      }
    } else if (e.quietSteps < kQuietSteps) {
      ++e.quietSteps;
    }
    if (!e.still && e.quietSteps >= kQuietSteps) ++waiting;
  }
  if (++stepsSinceGather_ >= kGatherEvery && (waiting > 0 || stillCount_ != still_.size())) GatherStill();

  if (watchedOutdated_) Watch();
  size_t listed = 0;
  for (uint32_t i : moving_) {
    if (entries_[i].still)
      entries_[i].listed = false;
    else
      moving_[listed++] = i;
  }
  moving_.resize(listed);
  for (uint32_t i : watched_)
    if (Entry& e = entries_[i]; !e.still && !e.listed) {
      e.listed = true;
      moving_.push_back(i);
    }
  for (size_t k = 1; k < moving_.size(); ++k) {
    const uint32_t i = moving_[k];
    size_t j = k;
    for (; j > 0 && Before(i, moving_[j - 1]); --j) moving_[j] = moving_[j - 1];
    moving_[j] = i;
  }
  const size_t movers = moving_.size();
  movingHot_.resize(movers);
  for (size_t k = 0; k < movers; ++k) {
    const Entry& e = entries_[moving_[k]];
    movingHot_[k] = HotOf(e);
    const uint32_t handle = e.collider->GetHandle().index;
    if (handle >= movingByHandle_.size()) movingByHandle_.resize(handle + 1, 0);
    movingByHandle_[handle] = 1;
  }

  // Pairs of two still colliders touch as they did; the rest are found again.
  current_.Clear();
  begun_.clear();
  for (uint64_t key : touching_.Keys()) {
    const uint32_t x = static_cast<uint32_t>(key >> 32), y = static_cast<uint32_t>(key);
    const bool xMoving = x < movingByHandle_.size() && movingByHandle_[x];
    const bool yMoving = y < movingByHandle_.size() && movingByHandle_[y];
    if (!xMoving && !yMoving) current_.Insert(key);
  }
  // Moving against moving: sort and sweep along Z, the long axis of a level's row of stages,
  // then cheap box tests on X and Y before the exact segment distance.
  // Layers that do not meet are passed over before anything is measured.
  for (size_t a = 0; a < movers; ++a) {
    const Hot& h = movingHot_[a];
    for (size_t b = a + 1; b < movers && movingHot_[b].minZ <= h.maxZ; ++b) {
      const Hot& o = movingHot_[b];
      if (!h.Meets(o) || o.minX > h.maxX || o.maxX < h.minX) continue;
      TestPair(moving_[a], moving_[b], true);
    }
  }
  // Moving against still: the still ones that can reach along Z, found by a search in the set.
  for (size_t a = 0; a < movers; ++a) {
    const uint32_t m = moving_[a];
    const Hot& h = movingHot_[a];
    // A little below what rounding could shave off the longest extent.
    const float fromZ = h.minZ - stillLongestZ_ - 1e-3f;
    const auto first = std::lower_bound(stillHot_.begin(), stillHot_.end(), fromZ,
                                        [](const Hot& s, float z) { return s.minZ < z; });
    for (size_t k = static_cast<size_t>(first - stillHot_.begin()); k < still_.size() && stillHot_[k].minZ <= h.maxZ; ++k) {
      const Hot& o = stillHot_[k];
      if (!h.Meets(o) || o.maxZ < h.minZ || o.minX > h.maxX || o.maxX < h.minX) continue;
      if (!entries_[still_[k]].still) continue;  // it has moved since the set was gathered
      TestPair(m, still_[k], false);
    }
  }
  for (uint32_t i : moving_) movingByHandle_[entries_[i].collider->GetHandle().index] = 0;
  touching_.Swap(current_);
  // In the order a sweep over every collider would meet them.
  if (begun_.size() > 1)
    std::sort(begun_.begin(), begun_.end(), [this](const Pair& u, const Pair& v) {
      return u.ix != v.ix ? Before(u.ix, v.ix) : Before(u.iy, v.iy);
    });
  // Contacts run after the whole test, so handlers that disable colliders cannot upset it.
  for (const Pair& pair : begun_) {
    const Ref<Collider> x(pair.x), y(pair.y);
    if (x && y && x->IsLive() && y->IsLive()) Notify(*x, *y);
    if (x && y && x->IsLive() && y->IsLive()) Notify(*y, *x);
  }
}

}  // namespace qor::engine
