// `qor balance` as a user runs it: refused command lines, and a short report whose files hold
// the rows a run in this process plays too (its workers are processes of their own).

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/balance_plots.h"
#include "app/balance_policy.h"
#include "app/balance_row.h"
#include "app/balance_run.h"
#include "app/run_qor.h"
#include "platform/temp_dir.h"

namespace {

using nlohmann::json;

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(BalanceCommand, RefusesBadCommandLinesWithAReason) {
  qor::test::TempDir dir;
  const std::string out = (dir.Path() / "report").string();
  const std::string file = (dir.Path() / "a-file").string();
  std::ofstream(file) << "not a folder";
  const std::string broken = std::string(QOR_TEST_FIXTURES) + "/catalogue/negative_count.json";
  struct Case {
    std::string arguments;
    std::string says;
    int exitCode;  // -1: any but 0
  };
  const Case cases[] = {
      {"--seeds 1 --out " + out, "--levels", -1},
      {"--levels 3 --out " + out, "--seeds", -1},
      {"--levels 3 --seeds 1", "--out", -1},
      {"--levels 0 --seeds 1 --out " + out, "--levels", -1},
      {"--levels 3 --seeds 1 --jobs 0 --out " + out, "--jobs", -1},
      {"--levels 3 --seeds 1 --ads sometimes --out " + out, "--ads", -1},
      {"--levels 3 --seeds 1 --policies cheapest,bogus --out " + out, "unknown policy 'bogus' (known: cheapest,", 2},
      {"--levels 3 --seeds 1 --policies , --out " + out, "names no policy", 2},
      {"--levels 3 --seeds 1 --out " + file, "is not a folder", 2},
      {"--levels 3 --seeds 1 --catalogue " + broken + " --out " + out, "the game could not start: ", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const test::CommandRun run = test::RunQor("balance " + c.arguments);
    if (c.exitCode < 0)
      EXPECT_NE(run.exitCode, 0);
    else
      EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "report" / "summary.json")) << "no report from a refused command";
}

TEST(BalanceCommand, AShortReportWritesItsFilesFromItsWorkers) {
  qor::test::TempDir dir;
  const std::filesystem::path out = dir.Path() / "report";
  // The plots need matplotlib, which the test setup installs; without it the data must still
  // come out whole.
  const bool plots = Qor::App::BalancePlots::Ready();
  const test::CommandRun run = test::RunQor("balance --levels 3 --seeds 1 --policies never,cheapest --jobs 2 --out " +
                                            out.string() + (plots ? "" : " --no-plots"));
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("with 2 jobs"), std::string::npos) << run.out;

  // The rows are the ones this process plays for the same policy and seed, in the report's
  // policy order (cheapest first) whatever order they were asked in.
  std::string expected = Qor::App::CsvHeader();
  for (const char* name : {"cheapest", "never"}) {
    Qor::GameOptions options;
    options.seed = 1;
    auto started = Qor::App::BalanceRun::StartGame(options, false);
    ASSERT_TRUE(started.game) << started.error;
    const auto outcome = Qor::App::BalanceRun(*started.game, *Qor::App::BalancePolicy::Find(name)).Play(3);
    for (const Qor::App::BalanceRow& row : outcome.rows) expected += Qor::App::CsvLine(row);
  }
  EXPECT_EQ(Read(out / "levels.csv"), expected);

  const json summary = json::parse(Read(out / "summary.json"), nullptr, false);
  ASSERT_TRUE(summary.is_object());
  EXPECT_EQ(summary["run"]["jobs"], 2);
  EXPECT_GT(summary["run"]["wall_seconds"].get<double>(), 0);
  EXPECT_GT(summary["run"]["cpu_seconds"].get<double>(), 0);
  ASSERT_EQ(summary["runs"].size(), 2u);
  EXPECT_EQ(summary["runs"][0]["policy"], "cheapest");
  EXPECT_EQ(summary["runs"][0]["results"], 3);
  EXPECT_EQ(summary["policies"]["never"]["off"]["results"], 3);
  EXPECT_FALSE(summary["targets"].empty());
  const std::string page = Read(out / "index.html");
  EXPECT_NE(page.find("<h2>Targets (ads off)</h2>"), std::string::npos);
  for (const Qor::App::BalancePlots::Plot& plot : Qor::App::BalancePlots::All()) {
    EXPECT_EQ(std::filesystem::exists(out / plot.file), plots) << plot.file;
    EXPECT_EQ(page.find(std::string("src=\"") + plot.file + "\"") != std::string::npos, plots) << plot.file;
  }
}

}  // namespace
