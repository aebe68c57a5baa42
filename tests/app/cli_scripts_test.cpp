// The headless tools as a user runs them from a shell: a drive script piped from a file, two sim
// campaigns that must leave the same save behind, and the script that compares two builds.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/run_qor.h"
#include "content/purchases.h"
#include "economy/price_table.h"
#include "platform/sqlite_save_store.h"
#include "platform/temp_dir.h"
#include "screens/main_menu.h"

namespace {

using nlohmann::json;

// Only lines that begin with an opening brace count as answers, so other output is passed over.
// Parsing is told not to throw: a broken line gives a discarded value that still takes its place,
// so the count and order of the answers follow the lines printed.
std::vector<json> Answers(const std::string& output) {
  std::vector<json> answers;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] == '{') answers.push_back(json::parse(line, nullptr, false));
  return answers;
}

std::string Fixture(const char* name) { return std::string(QOR_TEST_FIXTURES) + "/drive/" + name; }

TEST(DriveScript, APipedScriptPlaysTheFirstBattle) {
  const test::CommandRun run = test::RunQor("drive --seed 2 < " + Fixture("first_battle.jsonl"));
  ASSERT_EQ(run.exitCode, 0) << run.out;
  const std::vector<json> answers = Answers(run.out);
  // The count is asserted before any answer is read by index. A command added to or taken from the
  // script would shift the positions 0, 5 and 7 used below.
  ASSERT_EQ(answers.size(), 9u) << run.out;
  // The default is the failing value, so an answer without "ok" fails too.
  for (const json& answer : answers) EXPECT_EQ(answer.value("ok", false), true) << answer.dump();
  EXPECT_EQ(answers[0]["battle"], "idle");
  EXPECT_EQ(answers[0]["army"]["warriors"], 2);
  EXPECT_TRUE(answers[5]["reached"].get<bool>());
  const json& last = answers[7];
  // E gave 1,440 coins, the archer cost 10; the stage was cleared and the menu is back.
  EXPECT_EQ(last["army"]["archers"], 1);
  EXPECT_EQ(last["stage"], 1);
  EXPECT_EQ(last["battle"], "idle");
  // A floor, not an exact sum: the development coins and the starting money less the archer's
  // price, with whatever else was earned on top.
  EXPECT_GE(last["balance"].get<int>(),
            Qor::MainMenu::kDevelopmentCoins + Qor::PriceTable::kStartingMoney - Qor::Content::kStandardPrice.basePrice);
}

TEST(DriveScript, EveryMalformedLineIsRefusedAndTheSessionGoesOn) {
  const test::CommandRun run = test::RunQor("drive --seed 2 < " + Fixture("malformed.jsonl"));
  ASSERT_EQ(run.exitCode, 0) << run.out;
  const std::vector<json> answers = Answers(run.out);
  ASSERT_EQ(answers.size(), 19u) << run.out;
  // Stops one short of the end, as the last answer is the good state report: of 19 answers the
  // first 18 must be refusals. The default for "ok" is true here, so that a missing member fails.
  for (size_t i = 0; i + 1 < answers.size(); ++i) {
    EXPECT_EQ(answers[i].value("ok", true), false) << "line " << i + 1 << ": " << answers[i].dump();
    EXPECT_FALSE(answers[i].value("error", std::string()).empty()) << "line " << i + 1;
  }
  // Nothing the refused lines asked for happened.
  const json& state = answers.back();
  EXPECT_EQ(state["ok"], true);
  EXPECT_EQ(state["time"], 0);
  EXPECT_EQ(state["balance"], Qor::PriceTable::kStartingMoney);
}

// Uses EXPECT because ASSERT can't be used in a function that returns a value. A store that won't
// open gives empty entries; two such results would compare equal, but the test has failed by then.
qor::engine::SaveStore::Entries SavedEntries(const std::filesystem::path& path) {
  auto opened = qor::engine::SqliteSaveStore::Open(path);
  EXPECT_TRUE(opened.store) << opened.message;
  return opened.store ? opened.store->All() : qor::engine::SaveStore::Entries{};
}

// Drops each line that mentions "wall", since the time a run takes differs even when the campaign
// doesn't.
std::string WithoutWallTime(const std::string& summary) {
  std::istringstream lines(summary);
  std::string kept;
  for (std::string line; std::getline(lines, line);)
    if (line.find("wall") == std::string::npos) kept += line + "\n";
  return kept;
}

// Each run gets its own save file, so the second campaign can't carry on from the first one's
// progress.
TEST(SimCampaign, TheSameSeedLeavesTheSameSaveAndSummary) {
  qor::test::TempDir dir;
  const auto first = dir.Path() / "first.db", second = dir.Path() / "second.db";
  const test::CommandRun a = test::RunQor("sim --seed 1 --levels 3 --quiet --save " + first.string());
  const test::CommandRun b = test::RunQor("sim --seed 1 --levels 3 --quiet --save " + second.string());
  ASSERT_EQ(a.exitCode, 0) << a.out;
  ASSERT_EQ(b.exitCode, 0) << b.out;
  EXPECT_EQ(WithoutWallTime(a.out), WithoutWallTime(b.out));
  const auto saved = SavedEntries(first);
  EXPECT_EQ(saved, SavedEntries(second));
  // Asserted first because at() throws on a missing key.
  ASSERT_TRUE(saved.count("CompletedLevels")) << a.out;
  EXPECT_GE(saved.at("CompletedLevels"), 1) << "a new player wins levels";
}

}  // namespace

// The script that compares two builds' campaigns: the same build twice plays the same; a build
// whose summary differs (here one whose sims play another seed) is caught, with the difference.
TEST(SameOutcomesScript, TellsTheSameCampaignsFromDifferentOnes) {
  const qor::test::TempDir dir;
  const std::string script = std::string(QOR_TEST_FIXTURES) + "/../../scripts/same_outcomes.sh";
  const std::string other = (dir / "other-seed").string();
  // The temporary stream closes at the end of this statement, so the wrapper is fully written
  // before it is made executable and run.
  std::ofstream(other) << "#!/bin/sh\nexec " << QOR_EXE << " \"$@\" --seed 9\n";
  ASSERT_EQ(std::system(("chmod +x " + other).c_str()), 0);
  // One run of the script with QOR_EXE as the first build and `after` as the second, the exit code
  // it must give and a text its output must contain.
  struct Case {
    std::string after;
    int exitCode;
    const char* says;
  };
  const Case cases[] = {{QOR_EXE, 0, "seed 2, 2 levels: the same"}, {other, 1, "seed 2, 2 levels: different"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    const std::string out = (dir / "out").string();
    // The redirection empties the file for each case, so the first case's text can't satisfy the
    // second. system() returns a wait status, which is why the exit code is unpacked below.
    const int status = std::system((script + " " + QOR_EXE + " " + c.after + " --levels 2 --seeds 2 >" + out + " 2>&1").c_str());
    std::stringstream said;
    said << std::ifstream(out).rdbuf();
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.exitCode) << said.str();
    EXPECT_NE(said.str().find(c.says), std::string::npos) << said.str();
  }
}
