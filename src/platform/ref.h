#pragma once
// Weak references to scene objects and components: a slot index plus a generation, turned into a
// pointer only at the moment of use. A reference tests as none from the moment its target is
// destroyed, also while the destruction is still being torn down.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace qor::engine {

class HandleOwner;

struct Handle {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 is never issued, so a default handle is none
  constexpr bool operator==(const Handle&) const = default;
};

// Process-wide table of everything a Ref can point to.
class HandleTable {
 public:
  static Handle Acquire(HandleOwner* owner);
  // The target is dead: refs test none from now on, the memory is still there.
  static void Kill(Handle handle);
  // The memory is gone: the slot may be reused under a new generation.
  static void Release(Handle handle);
  // Null when dead or gone. Inline: every reference is resolved at each use.
  static HandleOwner* Resolve(Handle handle) {
    const std::vector<Slot>& slots = Slots();
    if (handle.index >= slots.size()) return nullptr;
    const Slot& slot = slots[handle.index];
    return slot.generation == handle.generation && slot.alive ? slot.owner : nullptr;
  }
  static size_t LiveCount();

 private:
  struct Slot {
    HandleOwner* owner = nullptr;
    uint32_t generation = 1;
    bool alive = false;
  };
  static std::vector<Slot>& Slots() {
    static std::vector<Slot> slots(1);  // slot 0 stays empty so a default handle never resolves
    return slots;
  }
  static std::vector<uint32_t>& FreeList();
};

class HandleOwner {
 public:
  HandleOwner() : handle_(HandleTable::Acquire(this)) {}
  HandleOwner(const HandleOwner&) = delete;
  HandleOwner& operator=(const HandleOwner&) = delete;
  virtual ~HandleOwner() { HandleTable::Release(handle_); }

  Handle GetHandle() const { return handle_; }
  bool IsAlive() const { return HandleTable::Resolve(handle_) == this; }

 private:
  Handle handle_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : handle_(target ? static_cast<const HandleOwner*>(target)->GetHandle() : Handle{}) {}
  Ref(T& target) : Ref(&target) {}
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
  Ref(const Ref<U>& other) : Ref(other.Get()) {}

  // The target, or null once it is destroyed (the none-test).
  T* Get() const {
    HandleOwner* owner = HandleTable::Resolve(handle_);
    if (!owner) return nullptr;
    // The generation matched, so this is the very object the ref was made from.
    return static_cast<T*>(owner);
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool IsNone() const { return Get() == nullptr; }
  void Reset() { handle_ = {}; }
  bool operator==(const Ref& other) const { return handle_ == other.handle_; }
  bool operator==(const T* other) const { return Get() == other; }
  Handle GetHandle() const { return handle_; }

 private:
  Handle handle_;
};

}  // namespace qor::engine
