/*
 * Keeps a coin label in step with the scene's active wallet: enabling finds the wallet and
 * subscribes, an announced balance is written as plain digits, and disabling drops the
 * subscription.
 */
#include "screens/money_label.h"

#include <string>

#include "economy/wallet.h"
#include "platform/game_object.h"
#include "platform/scene.h"

namespace Qor {

namespace engine = qor::engine;

void MoneyLabel::OnEnable() {
  wallet_ = GetScene().FindActive<Wallet>();
  if (Wallet* wallet = wallet_.Get())
    listener_ = wallet->balanceChanged.Add([this](int32_t balance) { ShowMoney(balance); }, this);
}

void MoneyLabel::OnDisable() { listener_.Reset(); }

void MoneyLabel::ShowMoney(int32_t balance) {
  if (engine::Label* text = label.Get()) text->SetText(std::to_string(balance));
}

}  // namespace Qor
