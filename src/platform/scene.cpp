#include "platform/scene.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "platform/engine.h"

namespace qor::engine {

Scene::Scene(Engine& engine) : engine_(engine) {}

Scene::~Scene() {
  // Free without callbacks: the engine is going away with everything in it.
  for (auto& o : objects_) o->GetTransform().CutLinks();
  components_.clear();
  passes_.clear();
  objects_.clear();
}

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
  objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
  GameObject& object = *objects_.back();
  if (parent) object.GetTransform().SetParent(parent, false);  // also works out its activity
  if (WakeAllowed() && object.activeInScene_ && !object.woken_) Wake(object);
  return object;
}

GameObject& Scene::Instantiate(const Prefab& prefab, Vec3 position, Quat rotation, Transform* parent) {
  const size_t firstNew = objects_.size();
  ++suspendWake_;
  GameObject& root = prefab.build(*this);
  if (parent) root.GetTransform().SetParent(parent, false);
  root.GetTransform().SetPositionAndRotation(position, rotation);
  --suspendWake_;
  RefreshActivity(root);
  if (WakeAllowed()) {
    // Everything the template made wakes now, in creation order.
    for (size_t i = firstNew; i < objects_.size(); ++i) {
      GameObject& object = *objects_[i];
      if (!object.destroyed_ && !object.woken_ && object.activeInScene_) Wake(object);
    }
  }
  return root;
}

void Scene::Destroy(GameObject& object) {
  if (!object.destroyed_) destroyAtEndOfFrame_.push_back(&object);
}

void Scene::Destroy(GameObject& object, double seconds) {
  if (!object.destroyed_) delayedDestroys_.push_back({engine_.GetTime().time + seconds, &object});
}

void Scene::DestroyNow(GameObject& object) {
  if (!object.destroyed_) Doom({&object});
}

void Scene::Destroy(Component& component) {
  if (!component.destroyed_) destroyComponentsAtEndOfFrame_.push_back(&component);
}

void Scene::KeepAcrossLoads(GameObject& object) {
  // Only a root persists; a child is kept by moving it to the top level, as it must outlive its
  // parent.
  if (object.GetTransform().Parent()) object.GetTransform().SetParent(nullptr, true);
  object.keepAcrossLoads_ = true;
}

GameObject* Scene::FindObjectByName(std::string_view name) const {
  for (const auto& o : objects_)
    if (!o->destroyed_ && o->Name() == name) return o.get();
  return nullptr;
}

void Scene::RunRecipe(const std::function<void(Scene&)>& recipe) {
  const size_t firstNew = objects_.size();
  building_ = true;
  recipe(*this);
  building_ = false;
  // The wake pass: objects created by a wake or enable callback wake inside their creation, so
  // the pass finds them woken and goes on.
  for (size_t i = firstNew; i < objects_.size(); ++i) {
    GameObject& object = *objects_[i];
    if (!object.destroyed_ && !object.woken_ && object.activeInScene_) Wake(object);
  }
  FlushStarts();
}

void Scene::FlushStarts() {
  // A start may create objects whose starts join the queue; run until it is empty.
  while (!pendingStarts_.empty()) {
    std::vector<Ref<Component>> batch;
    batch.swap(pendingStarts_);
    for (const Ref<Component>& ref : batch) {
      Component* c = ref.Get();
      if (!c) continue;
      c->startQueued_ = false;
      if (c->started_ || !c->live_) continue;  // a component disabled before its start waits
      c->started_ = true;
      c->OnStart();
    }
  }
}

void Scene::RunFrame(float dt) { RunPass(kFramePass, &Component::OnFrame, dt); }

void Scene::RunPhysicsStep(float dt) { RunPass(kPhysicsPass, &Component::OnPhysicsStep, dt); }

void Scene::RunBeforeDraw() { RunPass(kDrawPass, &Component::OnBeforeDraw); }

void Scene::Wake(GameObject& object) {
  object.woken_ = true;
  // Index loop: a wake callback may add components to its own object.
  for (size_t i = 0; i < object.components_.size() && !object.destroyed_; ++i)
    WakeComponent(*object.components_[i]);
}

void Scene::WakeComponent(Component& c) {
  if (c.woken_ || c.destroyed_) return;
  c.woken_ = true;
  c.OnWake();
  if (c.enabled_ && !c.destroyed_ && c.object_->activeInScene_ && !c.object_->destroyed_) SetLive(c, true);
}

void Scene::SetLive(Component& c, bool live) {
  if (c.live_ == live) return;
  c.live_ = live;
  SetPasses(c.sceneIndex_, live ? LivePasses(c) : 0);
  if (live) {
    c.OnEnable();
    // A component that comes alive asleep hears of its sleep as one put to sleep live does.
    if (c.sleeping_ && c.live_) c.OnSleepChanged(true);
    if (!c.started_ && !c.startQueued_ && !c.destroyed_) {
      c.startQueued_ = true;
      pendingStarts_.push_back(&c);
    }
  } else {
    if (c.sleeping_) c.OnSleepChanged(false);
    c.OnDisable();
  }
}

uint8_t Scene::LivePasses(const Component& c) {
  const uint8_t none = KnownNoWork(c);
  uint8_t passes = 0;
  for (uint8_t pass : {kFramePass, kPhysicsPass, kDrawPass})
    if (c.TakesPass(pass) && !(none & pass)) passes |= pass;
  // Asleep it is still drawn, as it stands.
  return c.sleeping_ ? static_cast<uint8_t>(passes & kDrawPass) : passes;
}

void Scene::SetSleeping(GameObject& object, bool sleeping) {
  if (object.destroyed_ || (sleeping && !sleepingAllowed_)) return;
  // Index loop: a callback may add components to its own object.
  for (size_t i = 0; i < object.components_.size(); ++i) {
    Component& c = *object.components_[i];
    if (c.sleeping_ == sleeping || c.destroyed_) continue;
    c.sleeping_ = sleeping;
    if (!c.live_) continue;
    SetPasses(c.sceneIndex_, LivePasses(c));
    c.OnSleepChanged(sleeping);
  }
  // Copy: a callback above may re-parent children.
  const std::vector<Transform*> children = object.GetTransform().Children();
  for (Transform* child : children) SetSleeping(child->Object(), sleeping);
}

void Scene::RefreshActivity(GameObject& object) {
  const Transform* parent = object.GetTransform().Parent();
  RefreshActivityTree(object, !parent || parent->Object().activeInScene_);
}

void Scene::RefreshActivityTree(GameObject& object, bool parentActive) {
  if (object.destroyed_) return;
  const bool active = parentActive && object.activeSelf_;
  if (active != object.activeInScene_) {
    for (const auto& c : object.components_) ClassChanged(*c);
    object.activeInScene_ = active;
    if (active && !object.woken_) {
      if (WakeAllowed()) Wake(object);
    } else if (object.woken_) {
      for (size_t i = 0; i < object.components_.size() && !object.destroyed_; ++i) {
        Component& c = *object.components_[i];
        if (c.woken_ && !c.destroyed_) SetLive(c, active && c.enabled_);
      }
    }
  }
  // Copy: a callback above may re-parent children.
  const std::vector<Transform*> children = object.GetTransform().Children();
  for (Transform* child : children) RefreshActivityTree(child->Object(), object.activeInScene_);
}

void Scene::ComponentEnabledChanged(Component& c) {
  ClassChanged(c);
  if (!c.woken_ || c.destroyed_) return;
  SetLive(c, c.enabled_ && c.object_->activeInScene_ && !c.object_->destroyed_);
}

Scene::ClassRecord& Scene::RecordOf(const std::type_info& type) {
  static std::vector<ClassRecord> records;
  // A class's type_info is one object in a program, so comparing addresses finds it at once;
  // comparing names is for the rare class whose type_info has several copies.
  for (ClassRecord& r : records)
    if (r.type == &type) return r;
  for (ClassRecord& r : records)
    if (*r.type == type) return r;
  return records.emplace_back(ClassRecord{&type, 0, 0});
}

uint64_t Scene::ClassVersion(const std::type_info& type) { return RecordOf(type).version; }

void Scene::GatherTakers(int bit) {
  // Only when the pass is not being walked: RunPass gathers before it starts.
  std::vector<uint32_t>& takers = takerSlots_[bit];
  takers.clear();
  const uint8_t pass = static_cast<uint8_t>(1 << bit);
  // Eight slots at a time: most components take part in no pass, so most words are skipped.
  const uint64_t mask = 0x0101010101010101ull * pass;
  const size_t n = passes_.size();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, &passes_[i], sizeof word);
    if (!(word & mask)) continue;
    for (size_t k = i; k < i + 8; ++k)
      if (passes_[k] & pass) takers.push_back(static_cast<uint32_t>(k));
  }
  for (; i < n; ++i)
    if (passes_[i] & pass) takers.push_back(static_cast<uint32_t>(i));
  takersChanged_[bit] = false;
}

void Scene::SetPasses(size_t slot, uint8_t passes) {
  const uint8_t old = passes_[slot];
  for (int bit = 0; bit < kPassCount; ++bit) {
    const uint8_t pass = static_cast<uint8_t>(1 << bit);
    passTakers_[bit] += ((passes & pass) ? 1 : 0) - ((old & pass) ? 1 : 0);
    if ((passes & pass) != (old & pass)) takersChanged_[bit] = true;
  }
  passes_[slot] = passes;
}

void Scene::ClearLive(Component& c) {
  c.live_ = false;
  SetPasses(c.sceneIndex_, 0);
}

void Scene::FreeComponentSlot(Component& c) {
  if (components_[c.sceneIndex_] != &c) return;
  components_[c.sceneIndex_] = nullptr;
  SetPasses(c.sceneIndex_, 0);
  ++freedSlots_;
}

void Scene::ComponentAttached(Component& c) {
  ClassChanged(c);
  c.sceneIndex_ = static_cast<uint32_t>(components_.size());
  components_.push_back(&c);
  passes_.push_back(0);
  GameObject& object = *c.object_;
  if (object.woken_ && object.activeInScene_) WakeComponent(c);
}

void Scene::Doom(const std::vector<GameObject*>& roots) {
  // Gather the roots and everything under them, parents before children.
  std::vector<GameObject*> doomed;
  for (GameObject* root : roots) {
    if (root->destroyed_) continue;
    const size_t from = doomed.size();
    doomed.push_back(root);
    root->destroyed_ = true;
    for (size_t i = from; i < doomed.size(); ++i)
      for (Transform* child : doomed[i]->GetTransform().Children())
        if (!child->Object().destroyed_) {
          child->Object().destroyed_ = true;
          doomed.push_back(&child->Object());
        }
  }
  // Dead from now on: refs to any of them test none.
  for (GameObject* o : doomed) {
    HandleTable::Kill(o->GetHandle());
    HandleTable::Kill(o->GetTransform().GetHandle());
    for (auto& c : o->components_) {
      c->destroyed_ = true;
      HandleTable::Kill(c->GetHandle());
    }
  }
  // Teardown while every doomed object's memory is still there.
  for (GameObject* o : doomed)
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (c.live_) {
        ClearLive(c);
        c.OnDisable();
      }
    }
  for (GameObject* o : doomed)
    for (size_t i = 0; i < o->components_.size(); ++i)
      if (o->components_[i]->woken_) o->components_[i]->OnDestroyed();
  graveyard_.insert(graveyard_.end(), doomed.begin(), doomed.end());
}

void Scene::FlushDestruction(double now) {
  std::vector<GameObject*> roots;
  for (const Ref<GameObject>& ref : destroyAtEndOfFrame_)
    if (GameObject* o = ref.Get()) roots.push_back(o);
  destroyAtEndOfFrame_.clear();
  std::erase_if(delayedDestroys_, [&](const DelayedDestroy& d) {
    GameObject* o = d.object.Get();
    if (!o) return true;
    if (d.at > now + 1e-7) return false;
    roots.push_back(o);
    return true;
  });
  if (!roots.empty()) Doom(roots);

  std::vector<Ref<Component>> singles;
  singles.swap(destroyComponentsAtEndOfFrame_);
  for (const Ref<Component>& ref : singles) {
    Component* c = ref.Get();
    if (!c) continue;
    c->destroyed_ = true;
    HandleTable::Kill(c->GetHandle());
    if (c->live_) {
      ClearLive(*c);
      c->OnDisable();
    }
    if (c->woken_) c->OnDestroyed();
    graveyardHasComponents_ = true;
  }
  FreeGraveyard();
}

void Scene::FreeGraveyard() {
  if (graveyard_.empty() && !graveyardHasComponents_) return;
  // Detach the dead from living parents; a dead parent goes in the same sweep.
  for (GameObject* o : graveyard_) {
    Transform* parent = o->GetTransform().Parent();
    if (parent && !parent->Object().destroyed_) o->GetTransform().SetParent(nullptr, false);
  }
  // Every link left is between doomed objects: cut them so no destructor follows a freed one.
  for (GameObject* o : graveyard_) o->GetTransform().CutLinks();
  for (GameObject* o : graveyard_)
    for (const auto& c : o->components_) FreeComponentSlot(*c);
  if (graveyardHasComponents_)
    for (auto& o : objects_)
      if (!o->destroyed_)
        std::erase_if(o->components_, [this](const std::unique_ptr<Component>& c) {
          if (c->destroyed_) FreeComponentSlot(*c);
          return c->destroyed_;
        });
  CompactComponents();
  graveyard_.clear();
  graveyardHasComponents_ = false;
  std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->destroyed_; });
}

void Scene::CompactComponents() {
  // Amortised: only once at least half the slots are free, so a scene that frees a few
  // components a frame does not walk all of them each time.
  if (freedSlots_ < 64 || freedSlots_ * 2 < components_.size()) return;
  size_t kept = 0;
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (!c) continue;
    c->sceneIndex_ = static_cast<uint32_t>(kept);
    components_[kept] = c;
    passes_[kept] = passes_[i];
    ++kept;
  }
  components_.resize(kept);
  passes_.resize(kept);
  freedSlots_ = 0;
  for (bool& changed : takersChanged_) changed = true;  // slots moved
}

void Scene::UnloadAll() {
  std::vector<GameObject*> roots;
  for (const auto& o : objects_)
    if (!o->destroyed_ && !o->GetTransform().Parent() && !o->keepAcrossLoads_) roots.push_back(o.get());
  Doom(roots);
  destroyAtEndOfFrame_.clear();
  destroyComponentsAtEndOfFrame_.clear();
  std::erase_if(delayedDestroys_, [](const DelayedDestroy& d) { return !d.object; });
  FreeGraveyard();
}

}  // namespace qor::engine
