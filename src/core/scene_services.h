#pragma once
// The scene service registry: a typed lookup, `SceneServices::Find<T>()`, whose type is known
// where it is asked. A service is found by a scene search the first time it is asked for, and
// again whenever the cached object has gone (after every scene reload): a search finds only an
// active, enabled service; once found it is returned from the cache until it is destroyed; a
// destroyed one is searched for again. No service registers itself.
//
// A lower game folder reaches a service above it through a small interface of its own (a port,
// not a component): `Find<Port>()` answers with the service the game's composition named for
// it with `Provide<Port, Service>()`, found as above, or null while none is named.

#include <cstdint>
#include <type_traits>
#include <typeinfo>

#include "platform/component.h"
#include "platform/engine.h"
#include "platform/ref.h"
#include "platform/scene.h"

namespace Qor {

class SceneServices {
 public:
  template <class T>
  static T* Find() {
    if constexpr (std::is_base_of_v<qor::engine::Component, T>) {
      return FindComponent<T>();
    } else {
      T* (*provider)() = providers_<T>;
      return provider ? provider() : nullptr;
    }
  }

  // Names the service that answers for a port; set once by the game's composition.
  template <class PortType, class Service>
  static void Provide() {
    static_assert(std::is_base_of_v<PortType, Service> && std::is_base_of_v<qor::engine::Component, Service>);
    providers_<PortType> = []() -> PortType* { return FindComponent<Service>(); };
  }

  // Part of starting a new process on the same save: forget every cached service.
  static void ResetForNewProcess() { ++generation_; }

 private:
  static constexpr uint64_t kNever = ~uint64_t{0};

  template <class T>
  struct Slot {
    qor::engine::Ref<T> cached;
    uint64_t missedAt = kNever;  // the class version at which a search last found nothing
    uint64_t generation = 0;     // the process the cache belongs to
  };

  template <class T>
  static T* FindComponent() {
    Slot<T>& slot = slots_<T>;
    if (slot.generation != generation_) slot = {nullptr, kNever, generation_};
    if (T* cached = slot.cached.Get()) return cached;
    qor::engine::Engine* engine = qor::engine::Engine::CurrentOrNull();
    if (!engine) return nullptr;
    // A service found missing stays missing until a component of its class appears or wakes
    // (services are found by their own class, none derives from another): a search walks the
    // whole scene, and a missing service (the tutorial once done) is asked for often.
    const uint64_t version = qor::engine::Scene::ClassVersion(typeid(T));
    if (slot.missedAt == version) return nullptr;
    T* found = engine->GetScene().FindActive<T>();
    slot.cached = found;
    slot.missedAt = found ? kNever : version;
    return found;
  }

  template <class T>
  static inline Slot<T> slots_{};
  template <class T>
  static inline T* (*providers_)() = nullptr;
  static inline uint64_t generation_ = 1;
};

}  // namespace Qor
