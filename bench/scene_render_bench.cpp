// One battle frame of the real game scene through the scene renderer: walking the scene into a
// frame alone (the CPU cost every frame pays), and walking plus drawing at 540x960 offscreen.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "app/game.h"
#include "app/scene_renderer.h"
#include "platform/ui.h"

namespace qor::bench {
namespace {

namespace gfx = qor::engine::gfx;

// The first level with as big an army as the development coins buy, mid-battle.
std::unique_ptr<Qor::Game> BattleInProgress() {
  auto started = Qor::Game::Start(Qor::GameOptions{});
  if (!started.game) return nullptr;
  Qor::Game& game = *started.game;
  engine::Input& input = game.GetEngine().GetInput();
  for (int i = 0; i < 30; ++i) {
    input.PressKey(engine::Key::E);
    game.Frame();
  }
  for (int i = 0; i < 80; ++i) {
    input.QueuePress(i % 3 == 0 ? "BuyArcher" : "BuyWarrior");
    game.Frame();
  }
  input.QueuePress("StartBattleButton");
  game.Advance(1.5);
  return std::move(started.game);
}

void ReportFrame(benchmark::State& state, const Qor::App::SceneRenderer& scene) {
  state.counters["mesh_draws"] = static_cast<double>(scene.Frame().meshes.size());
  state.counters["shadows"] = static_cast<double>(scene.Frame().shadows.size());
  state.counters["ui_items"] = static_cast<double>(scene.Frame().ui.size());
}

void BM_CollectBattleFrame(benchmark::State& state) {
  auto game = BattleInProgress();
  if (!game) {
    state.SkipWithError("the game did not start");
    return;
  }
  auto renderer = gfx::Renderer::CreateNull();
  Qor::App::SceneRenderer scene(*renderer);
  for (auto _ : state) {
    scene.Collect(game->GetScene());
    benchmark::DoNotOptimize(scene.Frame().meshes.data());
  }
  ReportFrame(state, scene);
}
BENCHMARK(BM_CollectBattleFrame)->Unit(benchmark::kMicrosecond);

void BM_RenderBattleFrame(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  gfx::RendererResult created = gfx::Renderer::CreateOffscreen(540, 960);
  if (!created.renderer) {
    state.SkipWithError(created.error.c_str());
    return;
  }
  auto game = BattleInProgress();
  if (!game) {
    state.SkipWithError("the game did not start");
    return;
  }
  Qor::App::SceneRenderer scene(*created.renderer);
  for (auto _ : state) {
    scene.Render(game->GetScene());
    created.renderer->Present();  // offscreen: waits for the GPU, so the time is the whole frame
  }
  ReportFrame(state, scene);
  state.counters["triangles"] = static_cast<double>(created.renderer->LastStats().triangles);
  state.counters["draw_calls"] = created.renderer->LastStats().drawCalls;
}
BENCHMARK(BM_RenderBattleFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qor::bench
