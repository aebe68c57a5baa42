#pragma once
// The rows of the kind and purchase tables that tests name, looked up by the names the rows
// carry, so a test says which kind or card it means without restating the tables.

#include <string>

#include <fmt/format.h>

#include "content/purchases.h"
#include "content/unit_kinds.h"
#include "level/player_army.h"
#include "units/fighter.h"

namespace test {

inline constexpr int kWarriorKind = Qor::Content::KindIndex("warrior");
inline constexpr int kArcherKind = Qor::Content::KindIndex("archer");
static_assert(kWarriorKind >= 0 && kArcherKind >= 0);

inline bool IsArcher(const Qor::Fighter& unit) { return unit.kindIndex == kArcherKind; }

// The tip the card with this handler shows when the army is full.
inline std::string CapTip(const char* handler) {
  return fmt::format(fmt::runtime(Qor::Content::kPurchases[Qor::Content::PurchaseIndex(handler)].capTip),
                     Qor::kArmyCap);
}

}  // namespace test
