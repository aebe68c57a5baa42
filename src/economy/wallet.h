#pragma once
// The player's coins: every change is stored at once and announced with the new balance.

#include <cstdint>

#include "platform/component.h"
#include "platform/event.h"

namespace Qor {

class Wallet : public qor::engine::Component {
 public:
  qor::engine::Event<int32_t> balanceChanged;  // with the new balance

  int32_t Balance() const { return balance_; }
  // Additions stop at the largest 32-bit value rather than wrapping.
  void AddCoins(int32_t amount);
  void SpendCoins(int32_t amount);

 protected:
  void OnWake() override;
  void OnStart() override { StoreAndAnnounce(); }

 private:
  void StoreAndAnnounce();
  int32_t balance_ = 0;  // coins
};

}  // namespace Qor
