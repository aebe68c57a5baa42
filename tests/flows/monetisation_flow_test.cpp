// Monetisation as a player meets it: the first run asks the switch and the shop turns to videos
// without a reload; a battle's result panel carries the banner; every later run starts with ads
// on and never asks again.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/save_keys.h"
#include "core/scene_services.h"
#include "economy/shop.h"
#include "flows/test_world.h"
#include "platform/game_object.h"
#include "platform/in_process_ad_network.h"
#include "platform/temp_dir.h"
#include "startup/app_flags.h"
#include "startup/startup_gate.h"
#include "startup/switch_server.h"

namespace {

int AdIconsShown() {
  const Qor::Shop* shop = Qor::SceneServices::Find<Qor::Shop>();
  if (!shop) return -1;
  int shown = 0;
  for (const auto& card : shop->cards)
    if (const qor::engine::GameObject* object = card.adIcon.Get(); object && object->ActiveInScene()) ++shown;
  return shown;
}

// Plays battles from the menu until the level ends; the name of the panel it ended on.
std::string PlayUntilTheLevelEnds(test::TestWorld& world) {
  for (int battle = 0; battle < 20; ++battle) {
    if (!world.Until([&] { return world.Shown("Menu") || world.Shown("Victory") || world.Shown("Defeat"); }, 120))
      return "stuck";
    if (world.Shown("Victory")) return "Victory";
    if (world.Shown("Defeat")) return "Defeat";
    if (world.Press("StartBattleButton") != qor::engine::PressOutcome::Pressed) return "start refused";
    world.Advance(0.5);
  }
  return "too many battles";
}

TEST(MonetisationFlow, TheSwitchTurnsAdsOnOnceAndForAll) {
  qor::engine::HttpReply answer = test::SwitchServer::Answer(R"({"appName":"qor","version":"1.0","openAd":true})");
  answer.delaySeconds = 0.2;
  test::SwitchServer server(answer);
  test::TestWorld world(server.Options());
  const int loads = world.GetEngine().SceneLoads();
  EXPECT_FALSE(Qor::AppFlags::AdsEnabled);
  EXPECT_EQ(AdIconsShown(), 0);

  ASSERT_TRUE(test::FramesUntil(world, [] { return Qor::AppFlags::AdsEnabled; }));
  // Upgrades are now offered for a video (units only when unaffordable).
  EXPECT_GE(AdIconsShown(), 2) << "the shop redraws on adsEnabled";
  EXPECT_EQ(world.GetEngine().SceneLoads(), loads);
  EXPECT_EQ(world.Save().GetInt(Qor::SaveKeys::kMonetisationMark, 0), 1);

  const std::string panel = PlayUntilTheLevelEnds(world);
  ASSERT_TRUE(panel == "Victory" || panel == "Defeat") << panel;
  const auto& stats = world.GetGame().AdNetwork().GetStats();
  EXPECT_TRUE(stats.bannerVisible) << "the " << panel << " panel carries the banner";
  ASSERT_EQ(world.Press(panel == "Victory" ? "WinButton" : "LoseButton"), qor::engine::PressOutcome::Pressed);
  EXPECT_FALSE(stats.bannerVisible);
  world.Advance(1);
  EXPECT_GE(AdIconsShown(), 2) << "after the reload the shop starts from AdsEnabled";
  EXPECT_EQ(Qor::StartupGate::Instance()->Requests(), 1);

  // A new process: the mark decides, whatever the server would answer now.
  server.SetStanding(test::SwitchServer::Answer(R"({"appName":"qor","version":"1.0","openAd":false})"));
  world.Restart();
  EXPECT_TRUE(Qor::AppFlags::AdsEnabled);
  world.Advance(1);
  EXPECT_GE(AdIconsShown(), 2);
  EXPECT_EQ(server.Requests(), 1);
  EXPECT_EQ(qor::engine::InProcessSocial()->Activations(), 1);
  EXPECT_EQ(world.GetGame().AdNetwork().GetStats().initialiseCalls, 1);
}

// Runs `qor drive` on `save` with the given command lines; its answers, one JSON object each.
std::vector<nlohmann::json> Drive(const qor::test::TempDir& dir, const std::string& save, const std::string& switchUrl,
                                  const std::vector<std::string>& commands) {
  const std::string in = (dir / "commands.jsonl").string();
  const std::string out = (dir / "answers.jsonl").string();
  std::ofstream(in) << [&] {
    std::string text;
    for (const std::string& c : commands) text += c + "\n";
    return text;
  }();
  const std::string command = std::string("'") + QOR_EXE + "' drive --save '" + save + "' --switch-url '" + switchUrl +
                              "' < '" + in + "' > '" + out + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<nlohmann::json> answers;
  std::ifstream lines(out);
  for (std::string line; std::getline(lines, line);) answers.push_back(nlohmann::json::parse(line, nullptr, false));
  return answers;
}

TEST(MonetisationFlow, DriveShowsTheSwitchAndTheStoredMark) {
  test::SwitchServer server(test::SwitchServer::Answer(R"({"appName":"qor","version":"1.0","openAd":true})"));
  qor::test::TempDir dir;
  const std::string save = (dir / "save.db").string();
  const std::vector<std::string> commands = {R"({"cmd":"until","what":"switch_done","max_seconds":60})",
                                             R"({"cmd":"state"})", R"({"cmd":"quit"})"};

  std::vector<nlohmann::json> first = Drive(dir, save, server.AddressFormat(), commands);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].value("reached", false), true);
  const nlohmann::json& state = first[1];
  EXPECT_EQ(state["ads"]["enabled"], true);
  EXPECT_EQ(state["ads"]["initialised"], true);
  EXPECT_EQ(state["store"]["MonetisationMark"], 1);
  EXPECT_EQ(state["switch"]["state"], "on");
  EXPECT_EQ(state["switch"]["requests"], 1);
  EXPECT_EQ(state["analytics"]["activations"], 1);
  EXPECT_EQ(server.Requests(), 1);

  // The next process on the same save finds the mark and asks nobody.
  std::vector<nlohmann::json> second = Drive(dir, save, server.AddressFormat(), commands);
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second[1]["ads"]["enabled"], true);
  EXPECT_EQ(second[1]["switch"]["requests"], 0);
  EXPECT_EQ(server.Requests(), 1);
}

}  // namespace
