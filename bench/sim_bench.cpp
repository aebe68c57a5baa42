// The autoplayer behind `qor sim`: how many game seconds it plays per wall second, how much
// memory a 10-level `qor sim` needs at its peak, and a 100-level soak on one save that checks
// memory stays flat and the save stays sound. The soak takes about half a minute; it is left
// out of the usual run with --benchmark_filter=-Soak.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/hardening/save_rules.h"
#include "app/campaign.h"
#include "app/game.h"
#include "../tests/platform/temp_dir.h"
#include "content/catalogue.h"
#include "platform/sqlite_save_store.h"

extern char** environ;

namespace {

using Qor::App::Campaign;
using Qor::App::CampaignSummary;

// Resident memory of this process now, in MB.
double ResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

std::unique_ptr<Qor::Game> StartGame(benchmark::State& state, const std::string& savePath) {
  Qor::GameOptions options;
  options.savePath = savePath;
  auto started = Qor::Game::Start(options);
  if (!started.game) state.SkipWithError(started.error.c_str());
  return std::move(started.game);
}

// A new player's first levels, played again and again from an empty save in memory. Each run's
// speed is kept; the median is the figure, since a shared machine's cores change speed from one
// second to the next.
void SimSpeed(benchmark::State& state) {
  const int levels = static_cast<int>(state.range(0));
  std::vector<double> speeds;
  for (auto _ : state) {
    auto game = StartGame(state, "");
    if (!game) return;
    const auto start = std::chrono::steady_clock::now();
    const CampaignSummary summary = Campaign(*game).Play(levels);
    const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!summary.error.empty()) {
      state.SkipWithError(summary.error.c_str());
      return;
    }
    speeds.push_back(summary.gameSeconds / wallSeconds);
  }
  std::sort(speeds.begin(), speeds.end());
  state.counters["game_s_per_wall_s"] = speeds[speeds.size() / 2];
  state.counters["slowest"] = speeds.front();
  state.counters["fastest"] = speeds.back();
}
BENCHMARK(SimSpeed)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(7);

// `qor sim --levels 10` as its own process, beside this benchmark program: its peak resident
// memory as the kernel counted it.
void SimPeakMemory(benchmark::State& state) {
  const std::filesystem::path qor = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "qor";
  qor::test::TempDir dir;
  const std::string save = (dir / "save.db").string();
  double peakMegabytes = 0;
  for (auto _ : state) {
    std::vector<std::string> args = {qor.string(), "sim", "--levels", "10", "--quiet", "--save", save};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      state.SkipWithError(("cannot start " + qor.string()).c_str());
      return;
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("qor sim failed");
      return;
    }
    peakMegabytes = std::max(peakMegabytes, usage.ru_maxrss / 1024.0);
    std::filesystem::remove(save);
  }
  state.counters["peak_MB"] = peakMegabytes;
}
BENCHMARK(SimPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// 100 levels on one save file. Memory is read after every level; past a warm-up of 10 levels
// (caches, the largest levels reached) it must stay within a few MB. Afterwards the save is
// opened again as a new process would and must hold only what the game could have written,
// with the progress the run reported.
void Soak(benchmark::State& state) {
  constexpr int kLevels = 100, kWarmUp = 10;
  constexpr double kAllowedGrowthMegabytes = 4;
  qor::test::TempDir dir;
  const std::string save = (dir / "save.db").string();
  for (auto _ : state) {
    std::vector<double> resident;
    CampaignSummary summary;
    {
      auto game = StartGame(state, save);
      if (!game) return;
      summary = Campaign(*game).Play(kLevels, [&](const CampaignSummary&, int) { resident.push_back(ResidentMegabytes()); });
    }
    if (!summary.error.empty()) {
      state.SkipWithError(summary.error.c_str());
      return;
    }
    const double settled = resident.size() > kWarmUp ? resident[kWarmUp - 1] : 0;
    const double peak = *std::max_element(resident.begin() + std::min<size_t>(kWarmUp, resident.size()), resident.end());
    state.counters["rss_MB_level_10"] = settled;
    state.counters["rss_MB_last"] = resident.back();
    state.counters["rss_MB_growth"] = peak - settled;
    state.counters["won"] = summary.won;
    state.counters["lost"] = summary.lost;
    if (peak - settled > kAllowedGrowthMegabytes) {
      state.SkipWithError("resident memory grew past the warm-up");
      return;
    }

    auto reopened = qor::engine::SqliteSaveStore::Open(save);
    if (reopened.outcome != qor::engine::SqliteSaveStore::OpenOutcome::Ok) {
      state.SkipWithError(("the save did not open cleanly: " + reopened.message).c_str());
      return;
    }
    const auto entries = reopened.store->All();
    const auto catalogue = Qor::Content::LoadCatalogue(Qor::Content::DataPath("levels.json"));
    std::vector<std::string> problems = qor::hardening::SaveProblems(entries, catalogue.catalogue, true);
    if (qor::hardening::ValueOr(entries, Qor::SaveKeys::kCompletedLevels, 0) != summary.completedLevels)
      problems.push_back("the save's level count differs from the run's");
    if (qor::hardening::ValueOr(entries, Qor::SaveKeys::kCoins, 5) != summary.coins)
      problems.push_back("the save's coins differ from the run's");
    if (!problems.empty()) {
      state.SkipWithError(("the save is not sound: " + problems.front()).c_str());
      return;
    }
  }
}
BENCHMARK(Soak)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
