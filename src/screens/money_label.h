#pragma once
// The menu's coin label: written only when the wallet announces a change.

#include <cstdint>

#include "platform/component.h"
#include "platform/event.h"
#include "platform/ref.h"
#include "platform/ui.h"

namespace Qor {

class Wallet;

class MoneyLabel : public qor::engine::Component {
 public:
  qor::engine::Ref<qor::engine::Label> label;

  void ShowMoney(int32_t balance);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  qor::engine::Ref<Wallet> wallet_;
  qor::engine::Subscription listener_;
};

}  // namespace Qor
