#pragma once
// An ordered, growable list of unit references: removal of the first occurrence, and a random
// pick by a uniform index. A template so that core needs no unit type.

#include <algorithm>
#include <vector>

#include "platform/random.h"
#include "platform/ref.h"

namespace Qor {

template <class T>
class RefList {
 public:
  using Item = qor::engine::Ref<T>;

  void Add(T* unit) { items_.emplace_back(unit); }
  // Removes the first occurrence; nothing happens when the unit is not listed.
  void Remove(T* unit) {
    const Item wanted(unit);
    auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i == wanted; });
    if (it != items_.end()) items_.erase(it);
  }
  bool Contains(T* unit) const {
    const Item wanted(unit);
    return std::any_of(items_.begin(), items_.end(), [&](const Item& i) { return i == wanted; });
  }
  // A uniformly chosen unit, or null when the list is empty.
  T* RandomPick() const {
    if (items_.empty()) return nullptr;
    return items_[qor::engine::Random::Range(0, static_cast<int>(items_.size()))].Get();
  }
  void Clear() { items_.clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  T* operator[](int i) const { return items_[i].Get(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  void Reserve(size_t n) { items_.reserve(n); }

 private:
  std::vector<Item> items_;
};

}  // namespace Qor
