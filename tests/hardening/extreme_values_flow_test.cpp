// A save can hold any 32-bit value in any key: an edited file, a save passed around, a value a
// faulty build wrote. The game must play on from such a save as from any other: no sum or step
// wraps past a limit, no number on screen, in the driver's state or in the sim's summary turns
// negative or jumps, and the sanitizer build finds no overflow anywhere on the way through the
// menu, the shop, a battle, the result screen and the next level.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/campaign.h"
#include "app/child_process.h"
#include "app/game_probe.h"
#include "content/purchases.h"
#include "content/screen_layout.h"
#include "content/table_rows.h"
#include "core/save_keys.h"
#include "core/scene_services.h"
#include "economy/shop.h"
#include "economy/wallet.h"
#include "flows/test_world.h"
#include "level/level_counter.h"
#include "level/look_rotation.h"
#include "level/player_army.h"
#include "screens/result_screen.h"
#include "platform/sqlite_save_store.h"
#include "platform/temp_dir.h"

namespace {

namespace Keys = Qor::SaveKeys;
namespace Screens = Qor::Content::Screens;
using nlohmann::json;
using Qor::App::GameProbe;
using Qor::App::ProbeCondition;
using Stored = std::vector<std::pair<const char*, int32_t>>;

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// A save on disk seeded with values, as a file written by someone else would be.
class SeededSave {
 public:
  explicit SeededSave(const Stored& values) {
    auto opened = qor::engine::SqliteSaveStore::Open(Path());
    if (!opened.store) throw std::runtime_error("the seeded save did not open: " + opened.message);
    for (const auto& [key, value] : values) opened.store->SetInt(key, value);
    opened.store->Close();
  }
  std::string Path() const { return (dir_ / "save.db").string(); }
  Qor::GameOptions Options() const {
    Qor::GameOptions options;
    options.savePath = Path();
    return options;
  }

 private:
  qor::test::TempDir dir_;
};

struct Extreme {
  std::string name;
  Stored values;
  friend void PrintTo(const Extreme& e, std::ostream* out) { *out << e.name; }
};

// Each key alone at each limit and one step inside it, then every key at once.
std::vector<Extreme> Extremes() {
  const std::pair<const char*, int32_t> limits[] = {{"Max", kMax}, {"BelowMax", kMax - 1}, {"Min", kMin}, {"AboveMin", kMin + 1}};
  std::vector<Extreme> out;
  for (const auto& [limit, value] : limits) {
    Extreme every{std::string("EveryKey") + limit, {}};
    for (const char* key : Keys::kAll) {
      out.push_back({std::string(key) + limit, {{key, value}}});
      every.values.emplace_back(key, value);
    }
    out.push_back(std::move(every));
  }
  return out;
}

std::vector<Extreme> EveryKeyAtOnce() {
  std::vector<Extreme> out;
  for (Extreme& e : Extremes())
    if (e.values.size() > 1) out.push_back(std::move(e));
  return out;
}

// The number a label shows for a count that it shows `from` higher, counted without a limit and
// then held at the largest 32-bit value.
int64_t Shown(int64_t count, int64_t from) { return std::min<int64_t>(count + from, kMax); }

std::string LabelText(const json& state, const std::string& name) {
  const json& label = state["labels"][name];
  return label.is_object() ? label["text"].get<std::string>() : "<no label " + name + ">";
}

// Every number the player and the driver read, against the values the game holds.
void ExpectShownNumbers(const GameProbe& probe, const char* when) {
  SCOPED_TRACE(when);
  const json state = probe.State();
  const Qor::LevelCounter* counter = Qor::SceneServices::Find<Qor::LevelCounter>();
  const Qor::Wallet* wallet = Qor::SceneServices::Find<Qor::Wallet>();
  const Qor::Shop* shop = Qor::SceneServices::Find<Qor::Shop>();
  const Qor::ResultScreen* result = Qor::SceneServices::Find<Qor::ResultScreen>();
  ASSERT_TRUE(counter && wallet && shop && result);

  EXPECT_GE(counter->CompletedLevels(), 0);
  EXPECT_EQ(state["level"].get<int64_t>(), Shown(counter->CompletedLevels(), 1));
  EXPECT_EQ(LabelText(state, Screens::kLevelLabel), fmt::format("Level {}", Shown(counter->CompletedLevels(), 1)));

  EXPECT_EQ(state["balance"].get<int64_t>(), wallet->Balance());
  EXPECT_EQ(LabelText(state, Screens::kMoneyLabel), std::to_string(wallet->Balance()));

  const std::vector<int32_t>& levels = shop->PurchaseLevels();
  ASSERT_EQ(levels.size(), Qor::Content::kPurchases.size());
  for (size_t i = 0; i < Qor::Content::kPurchases.size(); ++i) {
    const Qor::Purchase& purchase = Qor::Content::kPurchases[i];
    SCOPED_TRACE(purchase.handler);
    const int card = static_cast<int>(i);
    EXPECT_GE(levels[i], 0);
    EXPECT_EQ(LabelText(state, std::string(purchase.handler) + ".Level"),
              std::to_string(Shown(levels[i], purchase.levelLabelOffset)));
    EXPECT_GT(shop->PriceOf(card), 0);
    EXPECT_EQ(LabelText(state, std::string(purchase.handler) + ".Price"), std::to_string(shop->PriceOf(card)));
  }

  const json& units = state["army"];
  int64_t owned = 0;
  for (const Qor::UnitKind& kind : Qor::Content::kUnitKinds) {
    EXPECT_GE(units[kind.plural].get<int64_t>(), 0) << kind.plural;
    owned += units[kind.plural].get<int64_t>();
  }
  EXPECT_LE(owned, Qor::kArmyCap);
  EXPECT_LE(units["spawned"].get<int64_t>(), Qor::kArmyCap);
  EXPECT_EQ(LabelText(state, Screens::kWinRewardLabel), "+" + std::to_string(result->WinReward()));
  EXPECT_EQ(LabelText(state, Screens::kLoseRewardLabel), "+" + std::to_string(result->LoseReward()));
}

// Presses every shop card a player may press (the tutorial may hold some back).
void AttemptEveryPurchase(test::TestWorld& world) {
  for (const Qor::Purchase& purchase : Qor::Content::kPurchases) world.Press(purchase.handler);
}

// One battle from the start button; a result panel that follows is claimed, and its reward
// must reach the next scene's wallet held at the 32-bit limits.
void FightOneBattle(test::TestWorld& world, const GameProbe& probe) {
  ASSERT_EQ(world.Press("StartBattleButton"), qor::engine::PressOutcome::Pressed);
  world.Advance(1.0);
  ExpectShownNumbers(probe, "during the battle");
  ASSERT_TRUE(world.Until([&] { return probe.Holds(ProbeCondition::BattleOver); }, 600)) << "the battle never ended";
  ASSERT_TRUE(world.Until([&] { return probe.Holds(ProbeCondition::Menu) || probe.Holds(ProbeCondition::Victory) ||
                                       probe.Holds(ProbeCondition::Defeat); },
                          10));
  const bool won = probe.Holds(ProbeCondition::Victory);
  if (!won && !probe.Holds(ProbeCondition::Defeat)) return;  // a stage cleared: the menu is back
  ExpectShownNumbers(probe, "on the result panel");
  const Qor::ResultScreen& result = *Qor::SceneServices::Find<Qor::ResultScreen>();
  const int64_t paid = std::clamp<int64_t>(int64_t{Qor::SceneServices::Find<Qor::Wallet>()->Balance()} +
                                               (won ? result.WinReward() : result.LoseReward()),
                                           kMin, kMax);
  const int loads = world.GetEngine().SceneLoads();
  ASSERT_EQ(world.Press(won ? "WinButton" : "LoseButton"), qor::engine::PressOutcome::Pressed);
  ASSERT_TRUE(world.Until([&] { return world.GetEngine().SceneLoads() > loads; }, 5));
  EXPECT_EQ(Qor::SceneServices::Find<Qor::Wallet>()->Balance(), paid);
  world.Advance(0.1);
}

// How a stored value may have moved after play: left as it was (the game has not written it), or
// written by the game from what it read, which is never a wrapped value.
void ExpectNoWrap(const char* key, int32_t seeded, const qor::engine::SaveStore& save) {
  SCOPED_TRACE(key);
  if (!save.Has(key)) {
    EXPECT_STREQ(key, Keys::kCurrentStage) << "only the stage is ever deleted (by a victory)";
    return;
  }
  const int32_t now = save.GetInt(key, 0);
  const std::string k = key;
  if (k == Keys::kCoins) {
    // Spending needs at least the price, which is positive; earnings are positive.
    if (seeded >= 0) EXPECT_GE(now, 0);
    else EXPECT_GE(now, seeded) << "nothing is affordable from a debt, so coins can only have grown";
    return;
  }
  if (now == seeded) return;
  if (k == Keys::kCompletedLevels || k == Keys::kWarriorLevel || k == Keys::kArcherLevel || k == Keys::kWarriorsBought ||
      k == Keys::kArchersBought || k == Keys::kCurrentStage) {
    EXPECT_GE(now, std::max(seeded, 0)) << "a count only grows from what the game read";
  } else if (k == Keys::kWarriorCount || k == Keys::kArcherCount) {
    EXPECT_TRUE(now >= 0 && now <= Qor::kArmyCap) << now;
  } else if (k == Keys::kStageSetIndex) {
    EXPECT_TRUE(now >= 0 && now < Qor::LookRotation::kLooks) << now;
  } else if (k == Keys::kWinsInSet) {
    EXPECT_TRUE(now >= 0 && now < Qor::LookRotation::kWinsPerLook) << now;
  } else {
    EXPECT_EQ(now, 1) << "marks are written as 1";
  }
}

class ExtremeSave : public testing::TestWithParam<Extreme> {};

TEST_P(ExtremeSave, PlaysThroughMenuShopBattleResultAndNextLevel) {
  SeededSave seeded(GetParam().values);
  test::TestWorld world(seeded.Options());
  const GameProbe probe(world.GetGame());
  ASSERT_TRUE(world.Until([&] { return probe.Holds(ProbeCondition::Menu); }, 5));
  ExpectShownNumbers(probe, "in the menu");

  AttemptEveryPurchase(world);
  ExpectShownNumbers(probe, "after the shop");

  FightOneBattle(world, probe);
  ExpectShownNumbers(probe, "after the first battle");

  // The autoplayer takes it from here to the end of a level, as `qor sim` would.
  const Qor::App::CampaignSummary summary = Qor::App::Campaign(world.GetGame()).Play(1);
  EXPECT_TRUE(summary.error.empty()) << summary.error;
  ExpectShownNumbers(probe, "after a level of the autoplayer");
  const std::string text = Qor::App::SummaryText(summary, 0);
  EXPECT_NE(text.find(fmt::format("levels won in total: {})", Qor::SceneServices::Find<Qor::LevelCounter>()->CompletedLevels())),
            std::string::npos)
      << text;
  ASSERT_EQ(summary.upgradeLevels.size(), Qor::Content::kUnitKinds.size());
  EXPECT_NE(text.find(fmt::format("warrior level {}, archer level {}", Shown(summary.upgradeLevels[test::kWarriorKind], 1),
                                  Shown(summary.upgradeLevels[test::kArcherKind], 1))),
            std::string::npos)
      << text;

  world.GetGame().Frame();
  for (const auto& [key, value] : GetParam().values) ExpectNoWrap(key, value, world.Save());
}

// The command line tools on such a save, as a user runs them: no sanitizer stop, the right
// figures printed, the state parsed whole.
class ExtremeSaveTools : public testing::TestWithParam<Extreme> {};

TEST_P(ExtremeSaveTools, SimSummaryAndDriveStateReadTheValuesWithoutWrapping) {
  const Stored& values = GetParam().values;
  const int32_t seeded = values.front().second;
  // What the game reads: levels and upgrade levels below 0 start from 0.
  const int64_t level = Shown(std::max(seeded, 0), 1);
  {
    SeededSave save(values);
    qor::test::ChildProcess drive({QOR_EXE, "--save", save.Path(), "drive"});
    ASSERT_TRUE(drive.Started());
    ASSERT_TRUE(drive.Write("{\"cmd\":\"state\"}\n{\"cmd\":\"quit\"}\n"));
    const auto line = drive.ReadLine(60);
    ASSERT_TRUE(line) << "no state";
    const json state = json::parse(*line, nullptr, false);
    ASSERT_TRUE(state.is_object()) << *line;
    EXPECT_EQ(state["level"].get<int64_t>(), level);
    EXPECT_EQ(LabelText(state, Screens::kLevelLabel), fmt::format("Level {}", level));
    EXPECT_EQ(LabelText(state, "UpgradeWarriors.Level"), std::to_string(level));
    EXPECT_EQ(state["store"][Keys::kWarriorLevel].get<int64_t>(), seeded) << "the stored row stays as it is";
    EXPECT_EQ(drive.Wait(60), 0);
  }
  SeededSave save(values);
  qor::test::ChildProcess sim({QOR_EXE, "--save", save.Path(), "sim", "--levels", "1", "--quiet"});
  ASSERT_TRUE(sim.Started());
  std::string out;
  while (const auto line = sim.ReadLine(120)) out += *line + "\n";
  EXPECT_EQ(sim.Wait(60), 0) << out;
  EXPECT_NE(out.find(fmt::format("warrior level {}, archer level {}", level, level)), std::string::npos) << out;
  EXPECT_EQ(out.find("level -"), std::string::npos) << out;
}

std::string CaseName(const testing::TestParamInfo<Extreme>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Limits, ExtremeSave, testing::ValuesIn(Extremes()), CaseName);
INSTANTIATE_TEST_SUITE_P(Limits, ExtremeSaveTools, testing::ValuesIn(EveryKeyAtOnce()), CaseName);

}  // namespace
