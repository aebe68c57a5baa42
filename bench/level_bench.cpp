// Building the largest level (every stage, its enemies, the navigation bake and the army) and
// reloading the scene between levels, as the result panels' buttons do.

#include <benchmark/benchmark.h>

#include <string>

#include "battle_game.h"
#include "core/scene_services.h"
#include "level/stage_manager.h"
#include "platform/nav_agent.h"

namespace {

using qor::bench::BattleGame;

// The level with the most stages and enemies: the last of the shipped catalogue, on its first
// stage, with a full army.
std::unique_ptr<BattleGame> LargestLevel(benchmark::State& state) {
  const auto [level, finalStage] = BattleGame::LargestFinalGroupLevel();
  (void)finalStage;
  std::string error;
  auto game = BattleGame::Start({level, 0, 35, 20}, "", error);
  if (!game) state.SkipWithError(error.c_str());
  return game;
}

// From an empty scene: the scene recipe builds every object, lays out the stages with their
// enemies and bakes the navigation mesh; the first frame then places the army.
void LevelBuild(benchmark::State& state) {
  auto game = LargestLevel(state);
  if (!game) return;
  qor::engine::Engine& engine = game->Game().GetEngine();
  for (auto _ : state) {
    state.PauseTiming();
    engine.GetScene().UnloadAll();
    qor::engine::NavSurface::ForgetRecentBakes();  // the bake is part of what is measured
    state.ResumeTiming();
    engine.LoadSceneNow(0);
    game->Game().Frame();
  }
  Qor::StageManager* stages = Qor::SceneServices::Find<Qor::StageManager>();
  state.counters["stages"] = stages ? static_cast<double>(stages->Stages().size()) : 0;
  state.counters["units"] = game->PlayerUnits() + game->EnemyUnits();
}
BENCHMARK(LevelBuild)->Unit(benchmark::kMillisecond);

// A played scene reloaded at the end of a frame, up to and including the new scene's first
// frame: everything destroyed, the recipe run again, the army placed. The navigation mesh of
// the same level is the one already baked, as when a player tries a level again.
void SceneReload(benchmark::State& state) {
  auto game = LargestLevel(state);
  if (!game) return;
  for (auto _ : state) game->Reload();
}
BENCHMARK(SceneReload)->Unit(benchmark::kMillisecond);

}  // namespace
