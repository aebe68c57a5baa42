/*
 * Keeps the coin balance in memory and saves each change before telling listeners.
 */
#include "economy/wallet.h"

#include "core/game_store.h"
#include "core/saturating.h"
#include "core/save_keys.h"
#include "economy/price_table.h"

namespace Qor {

void Wallet::OnWake() {
  qor::engine::SaveStore& store = Store();
  // Starting money is given only when no balance is stored; a stored 0 stays 0.
  balance_ = store.Has(SaveKeys::kCoins) ? store.GetInt(SaveKeys::kCoins, 0) : PriceTable::kStartingMoney;
}

void Wallet::AddCoins(int32_t amount) {
  balance_ = SaturatingAdd(balance_, amount);
  StoreAndAnnounce();
}

// Does not check funds, so callers compare the price first.
void Wallet::SpendCoins(int32_t amount) {
  balance_ = SaturatingSub(balance_, amount);
  StoreAndAnnounce();
}

void Wallet::StoreAndAnnounce() {
  Store().SetInt(SaveKeys::kCoins, balance_);
  if (balanceChanged.ListenerCount() > 0) balanceChanged.Raise(balance_);
}

}  // namespace Qor
