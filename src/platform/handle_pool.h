#pragma once
// Slots addressed by index plus generation. A removed slot's generation moves on, so an old
// handle stops resolving; slot 0 is never used, so index 0 can mean "none".

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace qor::engine::gfx {

template <class T>
class HandlePool {
 public:
  struct Key {
    uint32_t index = 0, generation = 0;
  };

  Key Add(T value) {
    if (_slots.empty()) _slots.emplace_back();  // slot 0 stays unused
    uint32_t index;
    if (!_free.empty()) {
      index = _free.back();
      _free.pop_back();
    } else {
      index = static_cast<uint32_t>(_slots.size());
      _slots.emplace_back();
    }
    Slot& slot = _slots[index];
    slot.value = std::move(value);
    slot.used = true;
    return {index, slot.generation};
  }

  T* Find(uint32_t index, uint32_t generation) {
    if (index == 0 || index >= _slots.size()) return nullptr;
    Slot& slot = _slots[index];
    return slot.used && slot.generation == generation ? &slot.value : nullptr;
  }
  const T* Find(uint32_t index, uint32_t generation) const {
    return const_cast<HandlePool*>(this)->Find(index, generation);
  }

  // Hands the removed value back so the owner can free what it holds.
  bool Remove(uint32_t index, uint32_t generation, T& removed) {
    T* value = Find(index, generation);
    if (value == nullptr) return false;
    removed = std::move(*value);
    Slot& slot = _slots[index];
    slot.value = T{};
    slot.used = false;
    ++slot.generation;
    _free.push_back(index);
    return true;
  }

  template <class Fn>
  void ForEach(Fn&& fn) {
    for (Slot& slot : _slots) {
      if (slot.used) fn(slot.value);
    }
  }

  size_t Count() const { return _slots.empty() ? 0 : _slots.size() - 1 - _free.size(); }

 private:
  struct Slot {
    T value{};
    uint32_t generation = 1;
    bool used = false;
  };
  std::vector<Slot> _slots;
  std::vector<uint32_t> _free;
};

}  // namespace qor::engine::gfx
