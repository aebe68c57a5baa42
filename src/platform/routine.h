#pragma once
// Timed routines as C++20 coroutines. A routine returns `Routine`, waits with
// `co_await Wait(seconds)` (game time) or `co_await Until(predicate)`, and is hosted by a scene
// object or component: it runs up to its first wait when started and ends only when it finishes
// or its host is destroyed (hiding the host does not end it).
//
// Write routines as member functions or free functions taking their inputs by value; a lambda
// coroutine's captures die with the lambda object, not with the routine.

#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "platform/coroutine.h"
#include "platform/ref.h"

namespace qor::engine {

class Routine {
 public:
  struct promise_type {
    double waitSeconds = 0;
    std::function<bool()> until;
    Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using HandleType = coro::coroutine_handle<promise_type>;

  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Routine& operator=(Routine&&) = delete;
  Routine(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  HandleType Release() { return std::exchange(handle_, nullptr); }

 private:
  explicit Routine(HandleType handle) : handle_(handle) {}
  HandleType handle_;
};

struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::HandleType h) const noexcept {
    h.promise().waitSeconds = seconds;
    h.promise().until = nullptr;
  }
  void await_resume() const noexcept {}
};

struct WaitUntil {
  std::function<bool()> predicate;
  bool await_ready() const { return predicate(); }
  void await_suspend(Routine::HandleType h) {
    h.promise().waitSeconds = 0;
    h.promise().until = std::move(predicate);
  }
  void await_resume() const noexcept {}
};

inline WaitSeconds Wait(double seconds) { return {seconds}; }
inline WaitUntil Until(std::function<bool()> predicate) { return {std::move(predicate)}; }

class RoutineScheduler {
 public:
  RoutineScheduler() = default;
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;
  ~RoutineScheduler() { Clear(); }

  // Runs the routine up to its first wait; keeps it if it did not finish there.
  void Start(Handle host, Routine routine, double now);
  // Resumes every routine whose wait is over. Routines started meanwhile wait for the next call.
  void RunDue(double now);
  // Ends the routines whose host is gone.
  void SweepDeadHosts();
  void Clear();
  size_t Count() const { return entries_.size(); }

 private:
  struct Entry {
    Routine::HandleType handle;
    Handle host;
    double wakeAt;
  };
  // Resumes one routine; false when it is finished (and destroyed).
  bool Resume(Entry& entry, double now);

  std::vector<Entry> entries_;
  // A wait ends in the first frame whose time is at least the wait past its start; the
  // tolerance absorbs the rounding of summed 1/60 s steps.
  static constexpr double kTimeTolerance = 1e-7;
};

}  // namespace qor::engine
