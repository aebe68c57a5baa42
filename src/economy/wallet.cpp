#include "economy/wallet.h"

#include "core/game_store.h"
#include "core/saturating.h"
#include "core/save_keys.h"
#include "economy/price_table.h"

namespace Qor {

void Wallet::OnWake() {
  qor::engine::SaveStore& store = Store();
  Balance = store.Has(SaveKeys::kCoins) ? store.GetInt(SaveKeys::kCoins, 0) : PriceTable::StartingMoney;
}

void Wallet::AddCoins(int32_t amount) {
  Balance = SaturatingAdd(Balance, amount);
  StoreAndAnnounce();
}

void Wallet::SpendCoins(int32_t amount) {
  Balance = SaturatingSub(Balance, amount);
  StoreAndAnnounce();
}

void Wallet::StoreAndAnnounce() {
  Store().SetInt(SaveKeys::kCoins, Balance);
  if (BalanceChanged.ListenerCount() > 0) BalanceChanged.Raise(Balance);
}

}  // namespace Qor
