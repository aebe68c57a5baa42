#pragma once
// The status display and result screen: coins, the level number, the level's rewards, and the
// victory and defeat panels whose buttons pay, count a won level in the look rotation and reload
// the scene. It shows the panels the battle announces, each with its jingle over the menu loop
// (which carries on into the reloaded scene): the victory with its stars, the defeat with a line
// of advice on what the coins will buy next.

#include <cstdint>
#include <vector>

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
  static constexpr const char* kTryAgain = "Try again";
  static constexpr const char* kBuyAdvice = "Buy {} for {} coins";  // the card's title, its price

  qor::engine::Ref<qor::engine::GameObject> victoryPanel;
  qor::engine::Ref<qor::engine::GameObject> defeatPanel;
  qor::engine::Ref<qor::engine::Label> moneyLabel;
  qor::engine::Ref<qor::engine::Label> loseRewardLabel;
  qor::engine::Ref<qor::engine::Label> winRewardLabel;
  qor::engine::Ref<qor::engine::Label> levelLabel;
  qor::engine::Ref<qor::engine::SoundSource> victorySound;  // the jingles of the two panels
  qor::engine::Ref<qor::engine::SoundSource> defeatSound;
  std::vector<qor::engine::Ref<qor::engine::Image>> stars;  // the victory panel's, left to right
  qor::engine::Color earnedStar{1, 1, 1, 1};
  qor::engine::Color missingStar{0.3f, 0.3f, 0.35f, 1};
  qor::engine::Ref<qor::engine::Label> defeatAdvice;  // the defeat panel's own line

  void SetRewards(int32_t win, int32_t lose);
  void ShowVictory();
  void ShowDefeat();
  void WinButton();
  void LoseButton();
  void AdvanceLookRotation();
  void ShowMoney(int32_t balance);
  const LookRotation& Rotation() const { return rotation_; }
  // The level's rewards, in coins, and whether a panel has been shown.
  int32_t WinReward() const { return winReward_; }
  int32_t LoseReward() const { return loseReward_; }
  bool ResultShown() const { return resultShown_; }
  // The stars of the victory shown, 0 before one.
  int32_t Stars() const { return stars_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnStart() override;

 private:
  qor::engine::Ref<Wallet> wallet_;
  int32_t loseReward_ = 0;
  int32_t winReward_ = 0;
  bool resultShown_ = false;
  int32_t stars_ = 0;
  qor::engine::Subscription moneyListener_;
  qor::engine::Subscription wonListener_;
  qor::engine::Subscription lostListener_;
  qor::engine::Subscription rewardsListener_;
  LookRotation rotation_;
  bool resultPaid_ = false;  // a panel button acts once; the reload follows at the frame's end
  void Announce(qor::engine::Ref<qor::engine::SoundSource>& jingle);
  void CountStars();
  void WriteAdvice();
  // A press during a panel's entrance ends it: the panel stands as it will, and the press acts.
  void EndEntrance(const qor::engine::Ref<qor::engine::GameObject>& panel);
};

}  // namespace Qor
