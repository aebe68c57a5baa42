#pragma once
// Multicast event with an immutable listener list: add and remove swap in a new list, so a raise
// walks a snapshot and a listener may add or remove listeners (itself included) while it runs.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ref.h"

namespace qor::engine {

// Removes its listener when reset or destroyed; safe after the event itself is gone.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> remove) : remove_(std::move(remove)) {}
  Subscription(Subscription&& other) noexcept : remove_(std::exchange(other.remove_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      Reset();
      remove_ = std::exchange(other.remove_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Reset(); }

  void Reset() {
    if (auto remove = std::exchange(remove_, nullptr)) remove();
  }
  bool Active() const { return remove_ != nullptr; }

 private:
  std::function<void()> remove_;
};

template <class... Args>
class Event {
 public:
  using Callback = std::function<void(Args...)>;

  Event() : state_(std::make_shared<State>()) {}

  // `owner`, when given, is the component the listener belongs to: once it is gone the listener
  // is skipped, even if nobody removed it.
  [[nodiscard]] Subscription Add(Callback callback, const HandleOwner* owner = nullptr) {
    const uint64_t id = state_->nextId++;
    auto next = std::make_shared<std::vector<Listener>>(*state_->listeners);
    next->push_back({id, std::move(callback), owner ? owner->GetHandle() : Handle{}, owner != nullptr});
    state_->listeners = std::move(next);
    std::weak_ptr<State> weak = state_;
    return Subscription([weak, id] {
      if (auto state = weak.lock()) state->Remove(id);
    });
  }

  void Raise(Args... args) const {
    const auto snapshot = state_->listeners;  // listeners added or removed now act from the next raise
    for (const Listener& listener : *snapshot) {
      if (listener.hasOwner && !HandleTable::Resolve(listener.owner)) continue;
      listener.callback(args...);
    }
  }

  size_t ListenerCount() const { return state_->listeners->size(); }

 private:
  struct Listener {
    uint64_t id;
    Callback callback;
    Handle owner;
    bool hasOwner;
  };
  struct State {
    std::shared_ptr<const std::vector<Listener>> listeners = std::make_shared<std::vector<Listener>>();
    uint64_t nextId = 1;
    void Remove(uint64_t id) {
      auto next = std::make_shared<std::vector<Listener>>();
      next->reserve(listeners->size());
      for (const Listener& l : *listeners)
        if (l.id != id) next->push_back(l);
      listeners = std::move(next);
    }
  };
  std::shared_ptr<State> state_;
};

}  // namespace qor::engine
