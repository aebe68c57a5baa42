// The wallet on the real scene: the balance it loads, stores and announces, and sums that stop
// at the 32-bit limits.

#include "economy/wallet.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "core/save_keys.h"
#include "core/scene_services.h"
#include "level/battle_world.h"

namespace {

namespace Keys = Qor::SaveKeys;

// Looks the wallet up anew at each call, so after a scene load it yields the new scene's wallet.
// The pointer is dereferenced unchecked: a world must exist before the first call.
Qor::Wallet& TheWallet() { return *Qor::SceneServices::Find<Qor::Wallet>(); }

TEST(Wallet, NewPlayerStartsWithFiveStoredAndShown) {
  test::TestWorld world;
  EXPECT_EQ(TheWallet().Balance(), 5);
  // The default of -1 tells a missing key from a stored balance.
  EXPECT_EQ(world.Save().GetInt(Keys::kCoins, -1), 5) << "stored from the first start on";
  EXPECT_EQ(world.Text("MoneyLabel"), "5");
  EXPECT_EQ(world.Text("MenuMoneyLabel"), "5");
}

TEST(Wallet, StoredBalanceIsLoadedAndSurvivesAReload) {
  auto world = test::WorldWith({{Keys::kCoins, 1234}});
  EXPECT_EQ(TheWallet().Balance(), 1234);
  EXPECT_EQ(world->Text("MoneyLabel"), "1234");
  // 1234 + 6 = 1240 has to reach the save here, since the wallet object itself does not survive
  // the load below.
  TheWallet().AddCoins(6);
  world->GetEngine().LoadScene(0);
  world->GetGame().Frame();
  EXPECT_EQ(TheWallet().Balance(), 1240) << "the new scene's wallet reads the stored value";
}

TEST(Wallet, EveryChangeIsStoredAndAnnouncedInOrder) {
  test::TestWorld world;
  Qor::Wallet& wallet = TheWallet();
  // Recording the listener's number beside the balance lets one comparison check both the values
  // and the order of the calls.
  std::vector<std::pair<int, int>> heard;  // listener, balance
  auto first = wallet.balanceChanged.Add([&](int32_t b) { heard.push_back({1, b}); });
  auto second = wallet.balanceChanged.Add([&](int32_t b) { heard.push_back({2, b}); });
  EXPECT_TRUE(heard.empty()) << "a listener added after the start hears nothing until a change";

  wallet.AddCoins(0);
  EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{1, 5}, {2, 5}})) << "even a change of 0 is announced";
  // With the key gone and the balance still 5 in memory, the read below can only give 5 if
  // AddCoins(0) writes it again; otherwise it gives -1.
  world.Save().Delete(Keys::kCoins);
  wallet.AddCoins(0);
  EXPECT_EQ(world.Save().GetInt(Keys::kCoins, -1), 5) << "and stored";

  heard.clear();
  first.Reset();
  first.Reset();  // removing one that is no longer there changes nothing
  wallet.SpendCoins(5);
  EXPECT_EQ(wallet.Balance(), 0) << "spending the whole balance leaves 0";
  EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{2, 0}}));
  EXPECT_EQ(world.Text("MenuMoneyLabel"), "0");
}

TEST(Wallet, SumsStopAtTheLimitsInsteadOfWrapping) {
  struct Case {
    const char* what;
    int32_t start;
    bool add;
    int32_t amount;
    int32_t expected;
  };
  // Each sum is checked against the limit it would cross. INT_MAX - 2 + 5 would end 3 above the
  // top, and -10 - INT_MAX would end 9 below INT_MIN, so both are held at the limit.
  const Case cases[] = {
      {"a kill near the top", INT_MAX - 2, true, 5, INT_MAX},
      {"a reward at the top", INT_MAX, true, 40, INT_MAX},
      {"exactly to the top", INT_MAX - 5, true, 5, INT_MAX},
      {"a negative reward", 5, true, -10, -5},
      {"a negative reward at the bottom", INT_MIN + 3, true, -10, INT_MIN},
      {"spending a clamped price from little", -10, false, INT_MAX, INT_MIN},
  };
  for (const Case& c : cases) {
    auto world = test::WorldWith({{Keys::kCoins, c.start}});
    if (c.add) TheWallet().AddCoins(c.amount);
    else TheWallet().SpendCoins(c.amount);
    EXPECT_EQ(TheWallet().Balance(), c.expected) << c.what;
    // No case expects 0, so the default makes a missing key fail.
    EXPECT_EQ(world->Save().GetInt(Keys::kCoins, 0), c.expected) << c.what;
  }
}

TEST(Wallet, DyingEnemyPaysFiveThroughTheWallet) {
  // One kill pays 5, which would pass the top by 4. The listener must hear the clamped balance,
  // and hear it just once.
  auto world = test::WorldWith({{Keys::kCoins, INT_MAX - 1}});
  std::vector<int32_t> heard;
  auto listener = TheWallet().balanceChanged.Add([&](int32_t b) { heard.push_back(b); });
  test::Kill(*test::Enemies()[0]);
  EXPECT_EQ(heard, std::vector<int32_t>{INT_MAX});
  EXPECT_EQ(world->Text("MoneyLabel"), "2147483647");
}

}  // namespace
