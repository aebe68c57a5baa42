#pragma once
// The shop's purchases, one row per card, left to right: the card's handler, caption and
// picture, the stored level, the price row and what it grants. The shop, the screen layout,
// the autoplayer, the drive probe and the tests all go through this table.

#include <array>

#include "content/unit_kinds.h"
#include "core/save_keys.h"
#include "economy/purchase.h"

namespace Qor::Content {

// Every purchase costs the same: 10 coins, growing 1.4 times with each level.
inline constexpr PriceRow kStandardPrice{.basePrice = 10, .growth = 1.4f, .spareFactor = 1.0f};

inline constexpr auto kPurchases = std::to_array<Purchase>({
    {.handler = "BuyWarrior",
     .title = "Warrior",
     .icon = "sword",
     .levelKey = SaveKeys::kWarriorsBought,
     .price = kStandardPrice,
     .grant = Grant::Unit,
     .kind = KindIndex("warrior"),
     .levelLabelOffset = 2,
     .capTip = "Army is full ({})",
     .logsTutorialStep = true},
    {.handler = "BuyArcher",
     .title = "Archer",
     .icon = "bow",
     .levelKey = SaveKeys::kArchersBought,
     .price = kStandardPrice,
     .grant = Grant::Unit,
     .kind = KindIndex("archer"),
     .levelLabelOffset = 0,
     .capTip = "Army full",
     .logsTutorialStep = false,
     .coinPurchaseMovesTutorial = TutorialMove{TutorialStep::BuyAnArcher, TutorialStep::StartSecondBattle}},
    {.handler = "UpgradeWarriors",
     .title = "Sword",
     .icon = "sword-up",
     .levelKey = SaveKeys::kWarriorLevel,
     .price = kStandardPrice,
     .grant = Grant::Upgrade,
     .kind = KindIndex("warrior"),
     .levelLabelOffset = 1,
     .capTip = nullptr,
     .logsTutorialStep = false},
    {.handler = "UpgradeArchers",
     .title = "Bow",
     .icon = "bow-up",
     .levelKey = SaveKeys::kArcherLevel,
     .price = kStandardPrice,
     .grant = Grant::Upgrade,
     .kind = KindIndex("archer"),
     .levelLabelOffset = 1,
     .capTip = nullptr,
     .logsTutorialStep = false},
});

// The index of the purchase with that handler, or -1.
constexpr int PurchaseIndex(std::string_view handler) {
  for (size_t i = 0; i < kPurchases.size(); ++i)
    if (handler == kPurchases[i].handler) return static_cast<int>(i);
  return -1;
}

}  // namespace Qor::Content
