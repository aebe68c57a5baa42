/*
 * Keeps suspended coroutines and resumes them when their wait is over. Start takes the handle out
 * of the Routine, so the scheduler must destroy it; each wait leaves its condition in the promise,
 * where RunDue and Resume read it.
 */
#include "platform/routine.h"

namespace qor::engine {

// The final suspend keeps a finished frame alive, so it is destroyed here. Otherwise the new wait
// counts from `now`: Wait(0.5) resumed at 10.0 wakes at 10.5.
bool RoutineScheduler::Resume(Entry& entry, double now) {
  entry.handle.resume();
  if (entry.handle.done()) {
    entry.handle.destroy();
    entry.handle = nullptr;
    return false;
  }
  entry.wakeAt = now + entry.handle.promise().waitSeconds;
  return true;
}

void RoutineScheduler::Start(Handle host, Routine routine, double now) {
  Entry entry{routine.Release(), host, now};
  if (!entry.handle) return;
  if (Resume(entry, now)) entries_.push_back(entry);
}

void RoutineScheduler::RunDue(double now) {
  // Routines started during the loop land past `count`; finished ones are erased only afterwards,
  // so indices hold.
  const size_t count = entries_.size();
  for (size_t i = 0; i < count; ++i) {
    // Copy: a resumed routine may start others, which grows (and may move) the vector.
    Entry entry = entries_[i];
    if (!entry.handle) continue;
    if (!HandleTable::Resolve(entry.host)) {
      entry.handle.destroy();
      entries_[i].handle = nullptr;
      continue;
    }
    auto& promise = entry.handle.promise();
    const bool due = promise.until ? promise.until() : now + kTimeTolerance >= entry.wakeAt;
    if (!due) continue;
    promise.until = nullptr;
    const bool alive = Resume(entry, now);
    entries_[i] = entry;
    if (!alive) entries_[i].handle = nullptr;
  }
  std::erase_if(entries_, [](const Entry& e) { return !e.handle; });
}

void RoutineScheduler::SweepDeadHosts() {
  std::erase_if(entries_, [](Entry& e) {
    if (HandleTable::Resolve(e.host)) return false;
    e.handle.destroy();
    return true;
  });
}

void RoutineScheduler::Clear() {
  for (Entry& e : entries_)
    if (e.handle) e.handle.destroy();
  entries_.clear();
}

}  // namespace qor::engine
