/*
 * Hands out slots of one shared table and takes them back. Acquire fills a slot, Kill makes its
 * handle resolve to null but leaves the owner in place, and Release empties the slot and queues
 * its index for reuse.
 */
#include "platform/ref.h"

namespace qor::engine {

std::vector<uint32_t>& HandleTable::FreeList() {
  static std::vector<uint32_t> free;
  return free;
}

Handle HandleTable::Acquire(HandleOwner* owner) {
  auto& slots = Slots();
  auto& free = FreeList();
  uint32_t index;
  if (!free.empty()) {
    index = free.back();
    free.pop_back();
  } else {
    index = static_cast<uint32_t>(slots.size());
    slots.emplace_back();
  }
  Slot& slot = slots[index];
  slot.owner = owner;
  slot.alive = true;
  return {index, slot.generation};
}

void HandleTable::Kill(Handle handle) {
  auto& slots = Slots();
  if (handle.index < slots.size() && slots[handle.index].generation == handle.generation)
    slots[handle.index].alive = false;
}

void HandleTable::Release(Handle handle) {
  auto& slots = Slots();
  if (handle.index == 0 || handle.index >= slots.size()) return;
  Slot& slot = slots[handle.index];
  // A second Release of the same handle stops here, so an index is not queued twice.
  if (slot.generation != handle.generation) return;
  slot.owner = nullptr;
  slot.alive = false;
  ++slot.generation;
  // Wrapping past the largest value skips 0, which marks a none handle.
  if (slot.generation == 0) slot.generation = 1;
  FreeList().push_back(handle.index);
}

size_t HandleTable::LiveCount() {
  size_t n = 0;
  for (const Slot& s : Slots()) n += s.alive ? 1 : 0;
  return n;
}

}  // namespace qor::engine
