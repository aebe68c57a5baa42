#pragma once
// One purchase of the shop (a row of the content's purchase table): its card, its stored level,
// its price row and what it grants. The shop, the screen layout, the autoplayer and the drive
// probe go through the table; none of them names a card.

#include <cstdint>

#include <optional>

#include "core/tutorial_step.h"
#include "economy/price_table.h"

namespace Qor {

// A move of the first-run guide that a purchase makes.
struct TutorialMove {
  TutorialStep from;
  TutorialStep to;
};

// The most units a player may own: a unit purchase counts against it.
inline constexpr int32_t kArmyCap = 55;

enum class Grant {
  Unit,     // one more unit of the kind; counts against the army cap
  Upgrade,  // one more level for every unit of the kind
};

struct Purchase {
  const char* handler;       // the card button's handler
  const char* title;         // the card's caption
  const char* icon;          // the card's picture
  const char* levelKey;      // the stored number of times it was bought
  PriceRow price;
  Grant grant;
  int kind;                  // index into the kind table
  int32_t levelLabelOffset;  // the card's level label shows the stored level plus this
  const char* capTip;        // unit purchases: the tip when the army is full; "{}" is the cap
  bool logsTutorialStep;     // its ad-icon refresh writes the tutorial step to the log
  // Bought with coins while the guide is at `from`, it moves the guide on to `to`.
  std::optional<TutorialMove> coinPurchaseMovesTutorial = std::nullopt;
};

}  // namespace Qor
