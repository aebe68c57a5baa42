// One 540x960 battle frame: ~110 units of three shared meshes, ground, props, shadows, HUD.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "battle_scene.h"

namespace qor::bench {
namespace {

void ReportStats(benchmark::State& state, const gfx::RenderStats& s, const BattleMeshes& b) {
  state.counters["draw_calls"] = s.drawCalls;
  state.counters["triangles"] = static_cast<double>(s.triangles);
  state.counters["mesh_instances"] = s.meshInstances;
  state.counters["ui_quads"] = s.uiQuads;
  state.counters["unit_mesh_tris"] =
      static_cast<double>(b.warriorTriangles + b.archerTriangles + b.bruteTriangles) / 3.0;
}

void BM_BattleFrame(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  gfx::RendererOptions options;
  options.msaaSamples = static_cast<int>(state.range(0));
  gfx::RendererResult created = gfx::Renderer::CreateOffscreen(540, 960, options);
  if (created.renderer == nullptr) {
    state.SkipWithError(created.error.c_str());
    return;
  }
  gfx::Renderer& r = *created.renderer;
  const BattleMeshes meshes = UploadBattleMeshes(r);
  gfx::RenderFrame frame;
  float phase = 0;
  for (auto _ : state) {
    BuildBattleFrame(frame, meshes, phase);
    r.Draw(frame);
    r.Present();  // offscreen: waits for the GPU, so the time is the whole frame
    phase += 0.01f;
  }
  ReportStats(state, r.LastStats(), meshes);
}
BENCHMARK(BM_BattleFrame)->ArgName("msaa")->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The CPU side alone: frame building, batching and counting, as the null renderer does it.
void BM_BattleFrameBatchingOnly(benchmark::State& state) {
  auto r = gfx::Renderer::CreateNull(gfx::Font::LoadDefault().font);
  const BattleMeshes meshes = UploadBattleMeshes(*r);
  gfx::RenderFrame frame;
  float phase = 0;
  for (auto _ : state) {
    BuildBattleFrame(frame, meshes, phase);
    r->Draw(frame);
    phase += 0.01f;
  }
  ReportStats(state, r->LastStats(), meshes);
}
BENCHMARK(BM_BattleFrameBatchingOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qor::bench
