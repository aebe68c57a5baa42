/*
 * Declares a shop component whose state is four purchase counts, indexed by the private Purchase
 * enum. The button handlers are thin entries to BuyUnit and Upgrade, while the rewarded handlers
 * are public so that a video's completion can call them. Labels, icons and sound are references
 * set from outside.
 */
#pragma once
// The shop between battles: one more warrior, one more archer, and an upgrade level for each
// unit type, paid in coins or, once monetisation is on, by rewarded videos.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/event.h"
#include "platform/ref.h"
#include "platform/sound_source.h"
#include "platform/ui.h"

namespace Qor {

class Wallet;

class QorUpgradeUI : public qor::engine::Component {
 public:
  // Compared with the army's spawned count, both at a coin purchase and when a video's reward
  // arrives.
  static constexpr int32_t MaxArmySize = 55;
  static constexpr const char* kNotEnoughCoinsTip = "No coins!";
  // The number is written out in the text, so it has to change together with MaxArmySize.
  static constexpr const char* kWarriorCapTip = "Army is full (55)";
  static constexpr const char* kArcherCapTip = "Army full";
  static constexpr float kTipSeconds = 1.0f;

  std::vector<qor::engine::Ref<qor::engine::Label>> upgradePriceDisplayText;  // exactly four
  std::vector<qor::engine::Ref<qor::engine::Label>> levelDisplayText;         // at least four
  qor::engine::Ref<qor::engine::SoundSource> upgradeAudioSource;
  qor::engine::Ref<qor::engine::Label> maxlevelTipsText;
  std::vector<qor::engine::Ref<qor::engine::GameObject>> adIcons;  // four

  // Button handlers.
  void BuyWarrior();
  void BuyArcher();
  void UpgradeWarriors();
  void UpgradeArchers();

  // Slots 2 and 3 are kWarriorUpgrade and kArcherUpgrade; slots 0 and 1 count units bought, not
  // levels.
  int32_t WarriorLevel() const { return _purchaseLevels[2]; }
  int32_t ArcherLevel() const { return _purchaseLevels[3]; }
  // The index must be 0 to 3; it is used unchecked.
  int32_t PriceOf(int index) const;
  const std::array<int32_t, 4>& PurchaseLevels() const { return _purchaseLevels; }

  void RefreshLabels();
  void RefreshUnitAdIcons(int32_t balance);
  void RefreshAdIcons();
  void ShowTip(const std::string& text);
  void ShowMaxLevelTips();
  void HideMaxLevelTips();

  void OnWarriorRewarded(bool earned);
  void OnArcherRewarded(bool earned);
  void OnWarriorUpgradeRewarded(bool earned);
  void OnArcherUpgradeRewarded(bool earned);

 protected:
  void OnWake() override;
  void OnStart() override;
  void OnDestroyed() override;

 private:
  // The values index the counts and the save keys, so renumbering them would give existing saves
  // to the wrong purchases.
  enum Purchase { kWarrior = 0, kArcher = 1, kWarriorUpgrade = 2, kArcherUpgrade = 3 };
  void BuyUnit(Purchase purchase);
  void Upgrade(Purchase purchase);
  void GrantUnit(Purchase purchase);
  void GrantUpgrade(Purchase purchase);
  bool VideoAllowedByTutorial() const;
  int32_t Balance() const;
  void SaveLevels();
  void PlayClick() const;

  std::array<int32_t, 4> _purchaseLevels{0, 0, 0, 0};
  // Looked up once in OnWake; while it is empty, Balance reads 0.
  qor::engine::Ref<Wallet> _wallet;
  qor::engine::Subscription _balanceListener;
  qor::engine::Subscription _adsEnabledListener;
};

}  // namespace Qor
