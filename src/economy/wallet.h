#pragma once
// The player's coins: every change is stored at once and announced with the new balance.

#include <cstdint>

#include "platform/component.h"
#include "platform/event.h"

namespace Qor {

class Wallet : public qor::engine::Component {
 public:
  int32_t Balance = 0;
  qor::engine::Event<int32_t> BalanceChanged;

  // Additions stop at the largest 32-bit value rather than wrapping.
  void AddCoins(int32_t amount);
  void SpendCoins(int32_t amount);
  void StoreAndAnnounce();

 protected:
  void OnWake() override;
  void OnStart() override { StoreAndAnnounce(); }
};

}  // namespace Qor
