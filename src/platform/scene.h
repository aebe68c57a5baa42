#pragma once
// The scene owns its objects and drives their lifecycle.
//
// Order of callbacks:
// - A scene is built from a recipe. Then, object by object in creation order, each object active
//   in the scene wakes: each of its components gets OnWake and, if enabled, OnEnable right after.
//   An object that is inactive then wakes the first time it becomes active.
// - OnStart runs once per component, before its first frame or physics step, after every object
//   created with it has woken.
// - An object created at run time wakes and is enabled inside Instantiate / CreateObject.
// - Destruction: Destroy takes effect at the end of the frame, Destroy(obj, s) later, DestroyNow at
//   once. From that call on the object is dead (refs test none, passes skip it). Teardown first
//   gives every doomed object OnDisable and OnDestroyed, then frees them all at the end of the
//   frame. Children go with their parent.

#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/game_object.h"
#include "platform/math.h"

namespace qor::engine {

class Engine;
class Scene;

// A template object: a factory that builds an object (with children and components) in a scene.
struct Prefab {
  std::string name;
  std::function<GameObject&(Scene&)> build;
};
using PrefabRef = std::shared_ptr<const Prefab>;  // none = null

class Scene {
 public:
  explicit Scene(Engine& engine);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Engine& GetEngine() const { return engine_; }

  GameObject& CreateObject(std::string name, Transform* parent = nullptr);
  GameObject& Instantiate(const Prefab& prefab, Vec3 position, Quat rotation, Transform* parent = nullptr);

  void Destroy(GameObject& object);                 // at the end of this frame
  void Destroy(GameObject& object, double seconds);  // after a delay of game time
  void DestroyNow(GameObject& object);
  void Destroy(Component& component);  // a single component, at the end of this frame
  void KeepAcrossLoads(GameObject& object);
  // Puts the object and everything under it to sleep, or wakes it. A sleeping object costs
  // nothing per frame: its components stay live (contacts, routines and delayed calls reach
  // them, they are drawn) but leave the frame and physics passes, its navigation agents stand
  // as obstacles the crowd does not step, and its colliders as still ones the trigger test
  // only tests moving colliders against. Whoever moves a sleeping object wakes it first.
  void SetSleeping(GameObject& object, bool sleeping);
  // Process-wide: whether SetSleeping puts anything to sleep (on by default). Sleeping must
  // change no outcome, and a run with it off is what a run with it on is compared to.
  static void AllowSleeping(bool allowed) { sleepingAllowed_ = allowed; }
  static bool SleepingAllowed() { return sleepingAllowed_; }

  // The first enabled component of type T on an object active in the scene, in creation order.
  template <class T>
  T* FindActive() const {
    for (Component* c : components_)
      if (c && c->enabled_ && !c->destroyed_ && c->object_->activeInScene_ && !c->object_->destroyed_)
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
  }
  template <class T>
  void FindAllActive(std::vector<T*>& out) const {
    for (Component* c : components_)
      if (c && c->live_)
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
  }
  GameObject* FindObjectByName(std::string_view name) const;
  // Moves on whenever a component of exactly this class is added, enabled or put on an object
  // that becomes active, in any scene: a search for the class that found nothing finds nothing
  // again until it moves.
  static uint64_t ClassVersion(const std::type_info& type);

  const std::vector<std::unique_ptr<GameObject>>& Objects() const { return objects_; }
  size_t ObjectCount() const { return objects_.size(); }
  size_t ComponentCount() const { return components_.size() - freedSlots_; }

  // Driven by the engine.
  void RunRecipe(const std::function<void(Scene&)>& recipe);
  void FlushStarts();
  // Calls `method` on every live component in the pass, in creation order. A battle scene holds
  // thousands of components, few of which have work in a pass, and touching each one every frame
  // cost more in cache misses than the work itself; so each pass keeps the slots of its takers,
  // gathered again from a byte per slot only when the takers have changed. Components that join
  // meanwhile do so from the next pass; none is freed mid-pass.
  template <class... Args>
  void RunPass(uint8_t pass, void (Component::*method)(Args...), Args... args) {
    const int bit = PassBit(pass);
    if (passTakers_[bit] == 0) return;  // no physics work at all is the usual case
    if (takersChanged_[bit]) GatherTakers(bit);
    const std::vector<uint32_t>& takers = takerSlots_[bit];
    for (size_t k = 0; k < takers.size(); ++k) {
      const uint32_t i = takers[k];
      if (!(passes_[i] & pass)) continue;  // left the pass meanwhile
      Component* c = components_[i];
      if (!c->live_) continue;
      (c->*method)(args...);
      if (!c->TakesPass(pass)) {
        SetPasses(i, static_cast<uint8_t>(passes_[i] & ~pass));
        LearnNoWork(*c, pass);
      }
    }
  }
  void RunFrame(float dt);
  void RunPhysicsStep(float dt);
  // Called by whatever draws the scene, before it collects what to draw.
  void RunBeforeDraw();
  // Applies due destruction and frees what died this frame.
  void FlushDestruction(double now);
  // Destroys every object not kept across loads, and frees them.
  void UnloadAll();

  // Used by GameObject and Component.
  void RefreshActivity(GameObject& object);
  void ComponentEnabledChanged(Component& component);
  void ComponentAttached(Component& component);

 private:
  void Wake(GameObject& object);
  void WakeComponent(Component& component);
  void SetLive(Component& component, bool live);
  // The passes a live component takes part in.
  static uint8_t LivePasses(const Component& component);
  // Takes a component out of the live set without its disable callback bookkeeping.
  void ClearLive(Component& component);
  void FreeComponentSlot(Component& component);
  void CompactComponents();
  void RefreshActivityTree(GameObject& object, bool parentActive);
  void Doom(const std::vector<GameObject*>& roots);
  void FreeGraveyard();
  bool WakeAllowed() const { return !building_ && suspendWake_ == 0; }

  Engine& engine_;
  std::vector<std::unique_ptr<GameObject>> objects_;  // creation order
  // Creation order, across all objects; a freed component leaves a null slot until the list is
  // compacted, so slot numbers held by components stay valid between compactions.
  std::vector<Component*> components_;
  std::vector<uint8_t> passes_;  // per slot: the passes a live component takes part in
  size_t freedSlots_ = 0;
  static constexpr uint8_t kFramePass = Component::kFramePass, kPhysicsPass = Component::kPhysicsPass,
                           kDrawPass = Component::kDrawPass;
  static constexpr int kPassCount = 3;
  static constexpr int PassBit(uint8_t pass) { return std::countr_zero(pass); }
  int passTakers_[kPassCount] = {};  // live components in each pass
  // Per pass: the slots taking part, in order, and whether they changed since gathered. The
  // list is not changed while a pass walks it: changes only mark it to be gathered again.
  std::vector<uint32_t> takerSlots_[kPassCount];
  bool takersChanged_[kPassCount] = {};
  void GatherTakers(int bit);
  void SetPasses(size_t slot, uint8_t passes);
  // What the scene has learnt of a component class, in one record per class (a few dozen).
  // Whether a class has work in a pass is the same for every instance, so once one instance has
  // shown it has none, later instances never join that pass; and the version moves whenever an
  // instance is added, enabled or put on an object that becomes active (see ClassVersion).
  struct ClassRecord {
    const std::type_info* type;
    uint8_t noWork;  // passes it has none in
    uint64_t version;
  };
  static ClassRecord& RecordOf(const std::type_info& type);
  static void ClassChanged(const Component& c) { ++RecordOf(typeid(c)).version; }
  static void LearnNoWork(const Component& c, uint8_t pass) { RecordOf(typeid(c)).noWork |= pass; }
  static uint8_t KnownNoWork(const Component& c) { return RecordOf(typeid(c)).noWork; }
  std::vector<Ref<Component>> pendingStarts_;
  std::vector<Ref<GameObject>> destroyAtEndOfFrame_;
  std::vector<Ref<Component>> destroyComponentsAtEndOfFrame_;
  struct DelayedDestroy {
    double at;
    Ref<GameObject> object;
  };
  std::vector<DelayedDestroy> delayedDestroys_;
  std::vector<GameObject*> graveyard_;
  bool graveyardHasComponents_ = false;
  bool building_ = false;
  int suspendWake_ = 0;
  static inline bool sleepingAllowed_ = true;
};

}  // namespace qor::engine
