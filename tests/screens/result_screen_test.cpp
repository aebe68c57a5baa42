// The result screen on the real scene: labels, the coin sound, the victory and defeat panels and
// their buttons, which pay, count, rotate the stage look and reload, once each.

#include "screens/result_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "core/save_keys.h"
#include "economy/price_table.h"
#include "level/battle_world.h"
#include "level/level_counter.h"

#include "screens/result_screen_ui.h"

namespace {

namespace engine = qor::engine;
namespace Keys = Qor::SaveKeys;

using test::Ui;

// On the fixture catalogue, whose rewards the cases name.
constexpr const char* kCatalogue = "valid.json";

// Keeps one world at a time on the fixture catalogue. A test that does not call Use plays as a new
// player with nothing stored.
class ResultScreenTest : public ::testing::Test {
 protected:
  // The old world is destroyed before the new one is built. A plain assignment would construct the
  // second while the first still lived, and the lookups behind Ui() and test::Battle() take no
  // world to tell them apart. References into the old scene are invalid afterwards.
  void Use(test::Stored stored) {
    world.reset();
    world = std::make_unique<test::ProgressWorld>(test::StoredValues(stored), kCatalogue);
  }
  // The fallback of -1 tells a key that was never written from one stored as 0.
  int Stored(const char* key, int fallback = -1) { return world->Save().GetInt(key, fallback); }
  // Queues presses of one button for the next frame and runs it.
  void PressInOneFrame(const char* handler, int times) {
    // Queued presses wait for the frame, so all of them arrive together, before the reload has put
    // up a new scene.
    for (int i = 0; i < times; ++i) world->GetEngine().GetInput().QueuePress(handler);
    world->GetGame().Frame();
  }
  std::unique_ptr<test::TestWorld> world = std::make_unique<test::ProgressWorld>(test::StoredValues{}, kCatalogue);
};

TEST_F(ResultScreenTest, LabelsShowTheLevelTheRewardsAndTheMoney) {
  EXPECT_EQ(world->Text("LevelLabel"), "Level 1");
  EXPECT_EQ(world->Text("WinRewardLabel"), "+40");
  EXPECT_EQ(world->Text("LoseRewardLabel"), "+10");
  EXPECT_EQ(world->Text("MoneyLabel"), "5");
  EXPECT_FALSE(world->Shown("Victory"));
  EXPECT_FALSE(world->Shown("Defeat"));

  Use({{Keys::kCompletedLevels, 6}});
  // The label shows the completed levels plus one, so 6 gives level 7.
  EXPECT_EQ(world->Text("LevelLabel"), "Level 7");
  EXPECT_EQ(world->Text("WinRewardLabel"), "+66");
  EXPECT_EQ(world->Text("LoseRewardLabel"), "+15");
}

TEST_F(ResultScreenTest, CoinSoundPitchStaysWithinItsRange) {
  engine::SoundSource& coin = *test::Battle().coinSound;
  // Both start outside the allowed range, so the first sound replaces them.
  float low = 2, high = 0;
  for (int i = 0; i < 400; ++i) {
    test::Battle().PlayCoinSound();
    low = std::min(low, coin.pitch);
    high = std::max(high, coin.pitch);
  }
  EXPECT_EQ(coin.playCount, 400);
  EXPECT_GE(low, 0.9f);
  EXPECT_LE(high, 1.1f);
  // The two checks above bound the pitch, and these two demand that it really varies. If it is
  // drawn evenly from 0.9 to 1.1, a tenth of the draws fall below 0.92, and the chance that all
  // 400 miss that tenth is 0.9 to the power 400, practically nil.
  EXPECT_LT(low, 0.92f);
  EXPECT_GT(high, 1.08f);
}

TEST_F(ResultScreenTest, OnlyTheFirstPanelOfALevelIsShown) {
  Use({{Keys::kCurrentStage, 1}});
  Ui().ShowVictory();
  EXPECT_TRUE(world->Shown("Victory"));
  // The saved stage goes when the victory panel opens, before any button is pressed.
  EXPECT_FALSE(world->Save().Has(Keys::kCurrentStage));
  Ui().ShowDefeat();
  Ui().ShowVictory();
  EXPECT_FALSE(world->Shown("Defeat"));
  EXPECT_TRUE(world->Shown("Victory"));
}

TEST_F(ResultScreenTest, VictoryButtonPaysCountsRotatesAndReloadsOnce) {
  Ui().ShowVictory();
  const int loads = world->GetEngine().SceneLoads();
  PressInOneFrame("WinButton", 2);
  EXPECT_EQ(world->GetEngine().SceneLoads(), loads + 1);
  // A new player's 5 coins plus the level 1 reward of 40 make 45, and a second payment would make
  // 85.
  EXPECT_EQ(Stored(Keys::kCoins), Qor::PriceTable::kStartingMoney + 40) << "paid once for two presses in one frame";
  EXPECT_EQ(Stored(Keys::kCompletedLevels), 1);
  EXPECT_EQ(Stored(Keys::kWinsInSet), 1);
  EXPECT_EQ(Stored(Keys::kStageSetIndex), -1) << "the look changes only after the second win";
  EXPECT_EQ(world->Text("LevelLabel"), "Level 2");
  EXPECT_EQ(world->Text("WinRewardLabel"), "+50");
  EXPECT_EQ(world->Text("MoneyLabel"), "45");

  // A press that comes in the frame after the reload finds the new scene's hidden panel.
  world->GetEngine().GetInput().QueuePress("WinButton");
  world->GetGame().Frame();
  EXPECT_EQ(world->GetEngine().SceneLoads(), loads + 1);
  EXPECT_EQ(Stored(Keys::kCoins), 45);
  EXPECT_EQ(Stored(Keys::kCompletedLevels), 1);
}

TEST_F(ResultScreenTest, ButtonActsOnceEvenWhenCalledAgainBeforeTheReload) {
  Ui().ShowVictory();
  Qor::ResultScreen& ui = Ui();
  const int clicks = test::Battle().clickSound->playCount;
  // Called directly with no frame between, so the reload has not happened and the panel is still
  // up. Only the screen's own state can turn the second and third calls away.
  ui.WinButton();
  ui.WinButton();
  ui.LoseButton();
  EXPECT_EQ(test::Battle().clickSound->playCount, clicks + 1);
  EXPECT_EQ(Stored(Keys::kCoins), 45);
  EXPECT_EQ(Stored(Keys::kCompletedLevels), 1);
  EXPECT_EQ(Stored(Keys::kWinsInSet), 1);
}

TEST_F(ResultScreenTest, DefeatButtonPaysTheLoseRewardAndKeepsTheStage) {
  // The third level: three ordinary stages, lost on the third.
  Use({{Keys::kCompletedLevels, 2}, {Keys::kCurrentStage, 2}, {Keys::kCoins, 100}});
  // The label below shows 15 for this level, so the 100 coins held must become 115 even with three
  // presses.
  Ui().ShowDefeat();
  EXPECT_TRUE(world->Shown("Defeat"));
  EXPECT_EQ(world->Text("LoseRewardLabel"), "+15");
  const int loads = world->GetEngine().SceneLoads();
  PressInOneFrame("LoseButton", 3);
  EXPECT_EQ(world->GetEngine().SceneLoads(), loads + 1);
  EXPECT_EQ(Stored(Keys::kCoins), 115);
  EXPECT_EQ(Stored(Keys::kCompletedLevels), 2) << "a defeat counts no level";
  // The fallback is 0 here, so the check holds whether the key is absent or stored as 0.
  EXPECT_EQ(Stored(Keys::kWinsInSet, 0), 0) << "nor moves the rotation";
  EXPECT_EQ(test::Stages().CurrentStageIndex(), 2) << "the next attempt starts where the army fell";
  EXPECT_FALSE(world->Shown("Defeat"));
  EXPECT_TRUE(world->Shown("Menu"));
}

TEST_F(ResultScreenTest, LeavingWithTheVictoryShownPaysNothingAndReplaysTheLevel) {
  Use({{Keys::kCurrentStage, 1}, {Keys::kCoins, 50}});
  Ui().ShowVictory();
  world->GetGame().Frame();
  // Payment and counting belong to the button, not to the panel. A restart at this point keeps the
  // 50 coins, and the completed count still reads -1, never written. The stage is back at 0
  // because opening the panel dropped the stored 1.
  world->Restart();
  EXPECT_EQ(Stored(Keys::kCoins), 50);
  EXPECT_EQ(Stored(Keys::kCompletedLevels), -1);
  EXPECT_EQ(test::Stages().CurrentStageIndex(), 0) << "the same level again, from its first stage";
  EXPECT_EQ(world->Text("LevelLabel"), "Level 1");
}

TEST_F(ResultScreenTest, LookRotatesAfterEverySecondWinThroughThreeLooks) {
  // Six victories from a new player: (WinsInSet, StageSetIndex) after each.
  const std::pair<int, int> after[] = {{1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {0, 0}};
  for (const auto& [wins, look] : after) {
    // Each win raises the count to 1, or on every second win sets it back to 0 and moves the look
    // on: (1, 0), then (0, 1). The sixth win takes look 2 back to 0.
    Ui().ShowVictory();
    PressInOneFrame("WinButton", 1);
    EXPECT_EQ(Stored(Keys::kWinsInSet), wins);
    // After the first win the look has not been stored yet, so the fallback of 0 stands for the
    // first look.
    EXPECT_EQ(Stored(Keys::kStageSetIndex, 0), look);
    EXPECT_EQ(Ui().Rotation().WinsOnLook(), wins) << "the new screen loads the stored values";
    EXPECT_EQ(Ui().Rotation().Look(), look);
    EXPECT_EQ(test::Stages().Look(), look) << "the new look is the one laid out";
  }
  EXPECT_EQ(Stored(Keys::kCompletedLevels), 6);

  Use({{Keys::kStageSetIndex, 2}, {Keys::kWinsInSet, 1}});
  // Called without a panel or a button, which tests the wrap alone: one win already on look 2, so
  // this second one leads to look 0 with no wins.
  Ui().AdvanceLookRotation();
  EXPECT_EQ(Stored(Keys::kStageSetIndex), 0);
  EXPECT_EQ(Stored(Keys::kWinsInSet), 0);
}

}  // namespace
