// One frame of the game's fullest battle through the scene renderer: walking the scene into a
// frame alone (the CPU cost every frame pays), and walking plus drawing at 540x960 offscreen.
// The frame stands still while it is timed, so each figure is that one frame drawn again.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/scene_renderer.h"
#include "battle_game.h"

namespace qor::bench {
namespace {

namespace gfx = qor::engine::gfx;

// The game's busiest battle, as the headless battle benchmark plays it: the army of 55 against
// the largest final group with its boss, a second after the start button, when both sides are
// whole and the warriors have closed in.
std::unique_ptr<BattleGame> FullBattle(benchmark::State& state, double seconds = 1.0) {
  const auto [level, finalStage] = BattleGame::LargestFinalGroupLevel();
  std::string error;
  auto battle = BattleGame::Start({level, finalStage, 35, 20}, "", error);
  if (!battle || !battle->StartBattle()) {
    state.SkipWithError(battle ? "the start button could not be pressed" : error.c_str());
    return nullptr;
  }
  battle->Game().Advance(seconds);
  state.counters["units"] = battle->PlayerUnits() + battle->EnemyUnits();
  return battle;
}

void ReportFrame(benchmark::State& state, const Qor::App::SceneRenderer& scene) {
  state.counters["mesh_draws"] = static_cast<double>(scene.Frame().meshes.size());
  state.counters["shadows"] = static_cast<double>(scene.Frame().shadows.size());
  state.counters["ui_items"] = static_cast<double>(scene.Frame().ui.size());
}

void BM_CollectBattleFrame(benchmark::State& state) {
  auto battle = FullBattle(state);
  if (!battle) return;
  auto renderer = gfx::Renderer::CreateNull();
  Qor::App::SceneRenderer scene(*renderer);
  for (auto _ : state) {
    scene.Collect(battle->Game().GetScene());
    benchmark::DoNotOptimize(scene.Frame().meshes.data());
  }
  ReportFrame(state, scene);
}
BENCHMARK(BM_CollectBattleFrame)->Unit(benchmark::kMicrosecond);

// `seconds` after the start button: at 1 s both sides are whole; at 4 s enemies have fallen, so
// hits flash and puff, bodies lie and coins fly to the counter.
void RenderBattleFrame(benchmark::State& state, double seconds) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  gfx::RendererResult created = gfx::Renderer::CreateOffscreen(540, 960);
  if (!created.renderer) {
    state.SkipWithError(created.error.c_str());
    return;
  }
  auto battle = FullBattle(state, seconds);
  if (!battle) return;
  Qor::App::SceneRenderer scene(*created.renderer);
  for (auto _ : state) {
    scene.Render(battle->Game().GetScene());
    created.renderer->Present();  // offscreen: waits for the GPU, so the time is the whole frame
  }
  ReportFrame(state, scene);
  state.counters["triangles"] = static_cast<double>(created.renderer->LastStats().triangles);
  state.counters["draw_calls"] = created.renderer->LastStats().drawCalls;
}
void BM_RenderBattleFrame(benchmark::State& state) { RenderBattleFrame(state, 1.0); }
BENCHMARK(BM_RenderBattleFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_RenderBattleFrameMidFight(benchmark::State& state) { RenderBattleFrame(state, 4.0); }
BENCHMARK(BM_RenderBattleFrameMidFight)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qor::bench
