// A player's progress survives the game being killed at any moment. `qor drive` plays on a real
// save in a child process: purchases, battles, victories and defeats, as a player would; the
// test kills it with SIGKILL at random moments, some while it sits between commands and some in
// the middle of a battle, and after each kill opens the save as the next start would. The save
// must open, hold only what the game could have written, keep every action whole (a purchase is
// its coins with its unit, a victory its reward with its level), and keep everything the game had
// acknowledged: drive answers after frames have run, and each frame commits as it ends.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "app/child_process.h"
#include "content/catalogue.h"
#include "core/save_keys.h"
#include "hardening/save_rules.h"
#include "platform/env_value.h"
#include "platform/sqlite_save_store.h"
#include "platform/temp_dir.h"

namespace qor::hardening {
namespace {

using nlohmann::json;
namespace keys = Qor::SaveKeys;

constexpr int kKills = 60;
constexpr double kAnswerLimitSeconds = 60;

// Values that only ever grow: a save holding less than was acknowledged lost an action.
constexpr const char* kGrowing[] = {keys::kCompletedLevels, keys::kWarriorsBought, keys::kArchersBought, keys::kWarriorLevel,
                                    keys::kArcherLevel,     keys::kWarriorCount,    keys::kArcherCount,   keys::kTutorialDone};

constexpr const char* kShopButtons[] = {"BuyWarrior", "BuyArcher", "UpgradeWarriors", "UpgradeArchers"};

Entries StoreOf(const json& state) {
  Entries entries;
  if (const auto store = state.find("store"); store != state.end() && store->is_object())
    for (const auto& [key, value] : store->items()) entries[key] = value.get<int32_t>();
  return entries;
}

std::string Describe(const Entries& entries) {
  std::string text;
  for (const auto& [key, value] : entries) text += key + "=" + std::to_string(value) + " ";
  return text;
}

// What the player did, counted from acknowledged answers.
struct Played {
  int purchases = 0, victories = 0, defeats = 0, battles = 0;
};

// One `qor drive` process on the save, and the commands of a player.
class Player {
 public:
  Player(const std::filesystem::path& save, uint64_t seed)
      : child_({QOR_EXE, "drive", "--save", save.string(), "--seed", std::to_string(seed)}) {}

  bool Started() const { return child_.Started(); }
  void Send(const json& command) { child_.Write(command.dump() + "\n"); }
  std::optional<json> Ask(const json& command) {
    Send(command);
    const auto line = child_.ReadLine(kAnswerLimitSeconds);
    if (!line) return std::nullopt;
    json answer = json::parse(*line, nullptr, false);
    if (answer.is_discarded()) return std::nullopt;
    return answer;
  }
  bool Pressable(const json& state, const char* button) const {
    const auto& b = state["buttons"];
    return b.contains(button) && b[button].value("visible", false) && b[button].value("interactable", false);
  }
  void Kill() {
    child_.Signal(SIGKILL);
    child_.Wait();
  }

  // One step of play from `state`, ending with frames run; false when an answer did not come.
  bool Step(const json& state, std::mt19937& random, Played& played) {
    const std::string battle = state.value("battle", "");
    if (battle == "won") return Claim("WinButton", "victory", played.victories);
    if (battle == "lost") return Claim("LoseButton", "defeat", played.defeats);
    if (battle != "idle") return Ask({{"cmd", "until"}, {"what", "menu"}, {"max_seconds", 60}}).has_value();
    const int roll = std::uniform_int_distribution<int>(0, 9)(random);
    if (roll < 4) {
      // The development key now and then, so that purchases keep coming on every level.
      if (roll == 0 && !Ask({{"cmd", "key"}, {"key", "E"}})) return false;
      const char* button = kShopButtons[std::uniform_int_distribution<int>(0, 3)(random)];
      if (Pressable(state, button)) {
        const auto pressed = Ask({{"cmd", "press"}, {"button", button}});
        if (!pressed) return false;
        const auto ran = Ask({{"cmd", "advance"}, {"seconds", 0.1}});
        if (!ran) return false;
        if (pressed->value("ok", false)) ++played.purchases;
        return true;
      }
      return Ask({{"cmd", "advance"}, {"seconds", 0.1}}).has_value();
    }
    if (!Pressable(state, "StartBattleButton")) return Ask({{"cmd", "advance"}, {"seconds", 0.5}}).has_value();
    if (!Ask({{"cmd", "press"}, {"button", "StartBattleButton"}})) return false;
    ++played.battles;
    return Ask({{"cmd", "until"}, {"what", "battle_over"}, {"max_seconds", 600}}).has_value();
  }
  // Something that runs frames for a while, sent without waiting for its answer.
  void SendBusy(const json& state) {
    if (state.value("battle", "") == "idle" && Pressable(state, "StartBattleButton")) {
      Ask({{"cmd", "press"}, {"button", "StartBattleButton"}});
      Send({{"cmd", "until"}, {"what", "battle_over"}, {"max_seconds", 600}});
    } else {
      Send({{"cmd", "advance"}, {"seconds", 20}});
    }
  }

 private:
  bool Claim(const char* button, const char* panel, int& count) {
    if (!Ask({{"cmd", "until"}, {"what", panel}, {"max_seconds", 5}})) return false;
    const auto pressed = Ask({{"cmd", "press"}, {"button", button}});
    if (!pressed) return false;
    const auto menu = Ask({{"cmd", "until"}, {"what", "menu"}, {"max_seconds", 30}});
    if (pressed->value("ok", false) && menu) ++count;
    return menu.has_value();
  }

  test::ChildProcess child_;
};

Entries OpenAfterKill(const std::filesystem::path& path, std::string& trouble) {
  auto opened = engine::SqliteSaveStore::Open(path);
  if (opened.outcome != engine::SqliteSaveStore::OpenOutcome::Ok) {
    trouble = "the save did not open as a save: " + opened.message;
    return {};
  }
  return opened.store->All();
}

TEST(SaveKillFlowTest, KilledGameKeepsEveryAcknowledgedActionWholeAndNothingElse) {
  test::TempDir dir;
  const std::filesystem::path path = dir / "save.db";
  // The shipped catalogue with its levels after the first far out of a new army's reach, so
  // that the random player meets victories and defeats alike: the game reads it from a data
  // folder of its own.
  const std::filesystem::path data = dir / "data";
  std::filesystem::create_directory(data);
  std::filesystem::copy_file(Qor::Content::DataPath("settings.json"), data / "settings.json");
  {
    nlohmann::json shipped;
    std::ifstream(Qor::Content::DataPath("levels.json")) >> shipped;
    for (size_t i = 1; i < shipped["levels"].size(); ++i) {
      json& level = shipped["levels"][i];
      level["enemyLevel"] = level["enemyLevel"].get<int>() + 40;
    }
    std::ofstream(data / "levels.json") << shipped.dump();
  }
  const test::EnvValue dataDir("QOR_DATA_DIR", data.string());
  const auto catalogue = Qor::Content::LoadCatalogue(Qor::Content::DataPath("levels.json"));
  ASSERT_TRUE(catalogue.ok) << catalogue.error;
  std::mt19937 random(20261229);
  Played played;
  Entries acknowledged;  // what the game had committed by its last answer after frames
  int quietKills = 0, busyKills = 0;

  for (int round = 0; round < kKills; ++round) {
    SCOPED_TRACE("kill " + std::to_string(round + 1));
    Player player(path, static_cast<uint64_t>(round) + 1);
    ASSERT_TRUE(player.Started());
    auto state = player.Ask({{"cmd", "state"}});
    ASSERT_TRUE(state) << "no answer from qor drive";
    const int steps = std::uniform_int_distribution<int>(1, 6)(random);
    for (int s = 0; s < steps; ++s) {
      ASSERT_TRUE(player.Step(*state, random, played)) << "qor drive stopped answering";
      state = player.Ask({{"cmd", "state"}});
      ASSERT_TRUE(state);
      acknowledged = StoreOf(*state);
    }
    const bool quiet = std::uniform_int_distribution<int>(0, 2)(random) == 0;
    if (!quiet) {
      player.SendBusy(*state);
      usleep(std::uniform_int_distribution<unsigned>(0, 40'000)(random));
    }
    player.Kill();
    (quiet ? quietKills : busyKills)++;

    std::string trouble;
    const Entries saved = OpenAfterKill(path, trouble);
    ASSERT_TRUE(trouble.empty()) << trouble;
    for (const std::string& problem : SaveProblems(saved, catalogue.catalogue, true)) ADD_FAILURE() << problem << "\n  save: " << Describe(saved);
    if (quiet) {
      EXPECT_EQ(saved, acknowledged) << "killed between commands, the save differs from the last answer";
    } else {
      for (const char* key : kGrowing)
        EXPECT_GE(ValueOr(saved, key, 0), ValueOr(acknowledged, key, 0))
            << key << " lost an acknowledged action\n  save: " << Describe(saved) << "\n  acknowledged: " << Describe(acknowledged);
    }
    acknowledged = saved;
  }
  RecordProperty("purchases", played.purchases);
  RecordProperty("victories", played.victories);
  RecordProperty("defeats", played.defeats);
  std::printf("kills: %d between commands, %d mid-play; %d battles, %d purchases, %d victories, %d defeats\n", quietKills,
              busyKills, played.battles, played.purchases, played.victories, played.defeats);
  EXPECT_GT(played.purchases, 0);
  EXPECT_GT(played.victories, 0);
  EXPECT_GT(played.defeats, 0);
  EXPECT_GT(quietKills, 0);
  EXPECT_GT(busyKills, 0);
}

}  // namespace
}  // namespace qor::hardening
