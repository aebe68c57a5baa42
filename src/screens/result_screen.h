#pragma once
// The status display and result screen: coins, the level number, the level's rewards, and the
// victory and defeat panels whose buttons pay, count a won level in the look rotation and reload
// the scene. It shows the panels the battle announces.

#include <cstdint>

#include "level/look_rotation.h"
#include "platform/component.h"
#include "platform/event.h"
#include "platform/ref.h"
#include "platform/sound_source.h"
#include "platform/ui.h"

namespace Qor {

class Wallet;

class ResultScreen : public qor::engine::Component {
 public:
  static constexpr const char* kRewardPrefix = "+";
  static constexpr const char* kLevelPrefix = "Level ";

  qor::engine::Ref<qor::engine::GameObject> winnerWrapper;
  qor::engine::Ref<qor::engine::GameObject> loseWrapper;
  qor::engine::Ref<qor::engine::Label> moneyDisplayText;
  qor::engine::Ref<qor::engine::Label> rewardLoseDisplayText;
  qor::engine::Ref<qor::engine::Label> rewardWinDisplayText;
  qor::engine::Ref<qor::engine::Label> levelDisplayText;

  qor::engine::Ref<Wallet> wallet_;
  int32_t loseReward_ = 0;
  int32_t winReward_ = 0;
  bool resultShown_ = false;

  void SetRewards(int32_t win, int32_t lose);
  void ShowVictory();
  void ShowDefeat();
  void WinButton();
  void LoseButton();
  void AdvanceStageSet();
  void ShowMoney(int32_t balance);
  const LookRotation& Rotation() const { return rotation_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnStart() override;

 private:
  qor::engine::Subscription moneyListener_;
  qor::engine::Subscription wonListener_;
  qor::engine::Subscription lostListener_;
  qor::engine::Subscription rewardsListener_;
  LookRotation rotation_;
  bool resultPaid_ = false;  // a panel button acts once; the reload follows at the frame's end
};

}  // namespace Qor
