// A frame of the game's busiest battle, headless: the army of 55 against the largest final group
// with its boss; and the same battle at 20, 55, 110 and 220 units to show how the cost grows.
//
// What is timed is every frame of the first four seconds after the start button, when both sides
// are whole and the warriors close in and strike; then the scene is loaded again (untimed) and
// the next battle starts, so each figure is the mean over that busy stretch.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "battle_game.h"
#include "../tests/platform/temp_dir.h"

namespace {

using qor::bench::BattleGame;
using qor::bench::BattleSave;
// This thread's CPU time: the growth figures stay comparable when other work shares the machine.
struct ThreadCpuClock {
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<ThreadCpuClock>;
  static time_point now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return time_point(duration(int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec));
  }
};
using Clock = ThreadCpuClock;

constexpr int kTimedFrames = 4 * 60;

// A battle of `units` in all: half of them the player's (three warriors to two archers).
BattleSave Sized(int units) {
  const int players = units / 2;
  const int archers = players * 2 / 5;
  return {0, 1, players - archers, archers};
}

// Frames of repeated battles. Starting the next battle (a reload and the start button) is handed
// to the caller's `untimed`, which keeps it out of the figure.
class BattleLoop {
 public:
  explicit BattleLoop(BattleGame& battle) : battle_(battle) { Begin(); }
  // One frame of battle; starts the next battle first when this one is over or old enough.
  template <class Timer>
  void Frame(Timer&& untimed) {
    if (frames_ >= kTimedFrames || !battle_.Fighting()) untimed([this] { Begin(); });
    battle_.Game().Frame();
    ++frames_;
  }
  bool Started() const { return started_; }

 private:
  void Begin() {
    battle_.Reload();
    started_ = battle_.StartBattle();
    frames_ = 0;
  }
  BattleGame& battle_;
  int frames_ = 0;
  bool started_ = false;
};

void RunBattleFrames(benchmark::State& state, const BattleSave& save, const std::string& catalogue) {
  std::string error;
  auto battle = BattleGame::Start(save, catalogue, error);
  if (!battle) {
    state.SkipWithError(error.c_str());
    return;
  }
  BattleLoop loop(*battle);
  if (!loop.Started()) {
    state.SkipWithError("the start button could not be pressed");
    return;
  }
  state.counters["units"] = battle->PlayerUnits() + battle->EnemyUnits();
  auto untimed = [&state](auto work) {
    state.PauseTiming();
    work();
    state.ResumeTiming();
  };
  for (auto _ : state) loop.Frame(untimed);
}

void HeadlessBattleFrame(benchmark::State& state) {
  const auto [level, finalStage] = BattleGame::LargestFinalGroupLevel();
  RunBattleFrames(state, {level, finalStage, 35, 20}, "");
}
BENCHMARK(HeadlessBattleFrame)->Unit(benchmark::kMillisecond)->MinTime(2);

void HeadlessBattleUnits(benchmark::State& state) {
  const int units = static_cast<int>(state.range(0));
  qor::test::TempDir dir;
  const std::string catalogue = qor::bench::WriteBattleCatalogue((dir / "levels.json").string(), units - units / 2, units / 2);
  RunBattleFrames(state, Sized(units), catalogue);
}
BENCHMARK(HeadlessBattleUnits)->Arg(20)->Arg(55)->Arg(110)->Arg(220)->Unit(benchmark::kMillisecond)->MinTime(1);

// The four sizes in one run, each timed in CPU time over the same number of frames, with the
// ratios to the 55-unit battle: linear growth would make 220 units 4 times the cost of 55. The
// sizes take turns over several rounds. On a shared machine the speed of a core changes from
// one second to the next, so each ratio is taken within a round, between sizes measured moments
// apart, and the median over the rounds is reported; the times are each size's cheapest round.
void HeadlessBattleGrowth(benchmark::State& state) {
  constexpr int kSizes[] = {20, 55, 110, 220};
  constexpr int kRounds = 7;
  constexpr int kFramesPerRound = 2 * kTimedFrames;
  double msPerFrame[4] = {};
  std::vector<double> roundRatios[4];  // per round: each size's time over the 55-unit battle's
  for (auto _ : state) {
    qor::test::TempDir dir;
    std::string catalogues[4];
    for (int s = 0; s < 4; ++s) {
      const int units = kSizes[s];
      catalogues[s] = qor::bench::WriteBattleCatalogue((dir / ("levels" + std::to_string(units) + ".json")).string(),
                                                       units - units / 2, units / 2);
      msPerFrame[s] = 1e300;
    }
    // One game at a time: the game's services are found once per process.
    for (int round = 0; round < kRounds; ++round) {
      double roundMs[4] = {};
      for (int s = 0; s < 4; ++s) {
        std::string error;
        auto battle = BattleGame::Start(Sized(kSizes[s]), catalogues[s], error);
        if (!battle) {
          state.SkipWithError(error.c_str());
          return;
        }
        BattleLoop loop(*battle);
        Clock::duration timed{};
        for (int f = 0; f < kFramesPerRound; ++f) {
          Clock::duration excluded{};
          const auto t0 = Clock::now();
          loop.Frame([&excluded](auto work) {
            const auto u0 = Clock::now();
            work();
            excluded += Clock::now() - u0;
          });
          timed += Clock::now() - t0 - excluded;
        }
        roundMs[s] = std::chrono::duration<double, std::milli>(timed).count() / kFramesPerRound;
        msPerFrame[s] = std::min(msPerFrame[s], roundMs[s]);
      }
      for (int s = 0; s < 4; ++s) roundRatios[s].push_back(roundMs[s] / roundMs[1]);
    }
  }
  for (int s = 0; s < 4; ++s) state.counters["ms_" + std::to_string(kSizes[s])] = msPerFrame[s];
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["ratio_20_55"] = median(roundRatios[0]);
  state.counters["ratio_110_55"] = median(roundRatios[2]);
  state.counters["ratio_220_55"] = median(roundRatios[3]);
}
BENCHMARK(HeadlessBattleGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
