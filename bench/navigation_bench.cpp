// Navigation costs at the game's largest level: baking 7 stages, and one crowd update with
// agents chasing moving targets.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/nav_crowd.h"
#include "platform/navigation.h"

namespace {

using qor::engine::NavBakeSettings;
using qor::engine::NavCrowd;
using qor::engine::NavGeometry;
using qor::engine::NavMesh;
using qor::engine::NavPartition;
using qor::engine::Vec3;

constexpr float kStageLength = 22.6f;  // metres along +Z
constexpr float kStageWidth = 40.0f;   // metres along X
constexpr int kStages = 7;

// A stage piece: its ground and a few obstacles; `variant` moves the obstacles so that stages
// differ when the level should not repeat.
NavGeometry StagePiece(int variant) {
  NavGeometry g;
  g.AddQuad({0, 0, 0}, kStageWidth, kStageLength);
  const float shift = static_cast<float>(variant % 5) * 1.7f - 3.4f;
  g.AddBox({-9 + shift, 0.75f, -4}, {2, 1.5f, 2}, false);
  g.AddBox({6 - shift, 1.0f, 3}, {3, 2, 1}, false);
  g.AddBox({0.5f + shift * 0.5f, 1.5f, 6 + shift * 0.3f}, {1, 3, 1}, false);
  g.AddBox({12, 0.5f, -6 + shift}, {4, 1, 2}, false);
  return g;
}

NavGeometry Level(bool repeated) {
  NavGeometry level;
  for (int i = 0; i < kStages; ++i) level.Append(StagePiece(repeated ? 0 : i), {0, 0, i * kStageLength});
  return level;
}

NavBakeSettings Settings(float cellSize, NavPartition partition, int tileSize) {
  NavBakeSettings s;
  s.cellSize = cellSize;
  s.partition = partition;
  s.tileSize = tileSize;
  return s;
}

void BakeLevel(benchmark::State& state, NavBakeSettings settings, bool repeated) {
  const NavGeometry level = Level(repeated);
  qor::engine::NavBakeStats stats;
  for (auto _ : state) {
    auto result = NavMesh::Bake(level, settings);
    if (!result.Ok()) state.SkipWithError(result.message.c_str());
    stats = result.stats;
    benchmark::DoNotOptimize(result);
  }
  state.counters["polys"] = stats.polygons;
  state.counters["built"] = stats.tilesBuilt;
  state.counters["reused"] = stats.tilesReused;
}

#define QOR_BAKE(name, ...) BENCHMARK_CAPTURE(BakeLevel, name, __VA_ARGS__)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)

QOR_BAKE(single_cs020_watershed, Settings(0.2f, NavPartition::Watershed, 0), false);
QOR_BAKE(single_cs020_monotone, Settings(0.2f, NavPartition::Monotone, 0), false);
QOR_BAKE(single_cs020_layers, Settings(0.2f, NavPartition::Layers, 0), false);
QOR_BAKE(single_cs025_watershed, Settings(0.25f, NavPartition::Watershed, 0), false);
QOR_BAKE(single_cs025_monotone, Settings(0.25f, NavPartition::Monotone, 0), false);
QOR_BAKE(single_cs025_layers, Settings(0.25f, NavPartition::Layers, 0), false);
QOR_BAKE(single_cs030_monotone, Settings(0.3f, NavPartition::Monotone, 0), false);
QOR_BAKE(single_cs030_watershed, Settings(0.3f, NavPartition::Watershed, 0), false);
QOR_BAKE(tiled_cs020_monotone_distinct, Settings(0.2f, NavPartition::Monotone, 113), false);
QOR_BAKE(tiled_cs020_monotone_repeated, Settings(0.2f, NavPartition::Monotone, 113), true);
QOR_BAKE(tiled_cs020_watershed_distinct, Settings(0.2f, NavPartition::Watershed, 113), false);
QOR_BAKE(tiled_cs020_watershed_repeated, Settings(0.2f, NavPartition::Watershed, 113), true);
QOR_BAKE(tiled_cs0226_monotone_distinct, Settings(0.226f, NavPartition::Monotone, 100), false);
QOR_BAKE(tiled_cs0226_monotone_repeated, Settings(0.226f, NavPartition::Monotone, 100), true);

// --- crowd ---

// Two armies on one stage of a two-stage level, each agent chasing one of the other side, as in
// a battle: destinations are set every frame to the moving target's position. The armies are set
// back in their lines every four seconds so the measure covers the approach and the melee rather
// than agents standing still.
struct Battle {
  NavMesh mesh;
  std::unique_ptr<NavCrowd> crowd;
  std::vector<int> ids;
  std::vector<Vec3> starts;
  int frame = 0;

  Battle(int agents, const qor::engine::NavCrowdSettings& settings) {
    NavGeometry level;
    for (int i = 0; i < 2; ++i) level.Append(StagePiece(i), {0, 0, i * kStageLength});
    mesh = std::move(NavMesh::Bake(level).mesh);
    crowd = std::make_unique<NavCrowd>(mesh, agents, settings);
    const int perSide = agents / 2;
    for (int i = 0; i < agents; ++i) {
      const int side = i < perSide ? 0 : 1;
      const int k = side == 0 ? i : i - perSide;
      const Vec3 p{-16.0f + static_cast<float>(k % 30) * 1.1f, 0, (side == 0 ? -9.5f : 9.5f) + (side == 0 ? 1 : -1) * static_cast<float>(k / 30) * 1.1f};
      starts.push_back(p);
      const int id = crowd->AddAgent(p, 0.35f, 3.5f);
      crowd->SetStoppingDistance(id, 1.0f);
      ids.push_back(id);
    }
  }

  void Reset() {
    for (size_t i = 0; i < ids.size(); ++i) {
      crowd->Teleport(ids[i], starts[i]);
      crowd->Stop(ids[i]);
    }
  }

  void Frame() {
    const size_t half = ids.size() / 2;
    for (size_t i = 0; i < ids.size(); ++i) {
      const size_t foe = i < half ? i + half : i - half;
      if (foe < ids.size()) crowd->SetDestination(ids[i], crowd->Position(ids[foe]));
    }
    crowd->Update(1.0f / 60.0f);
  }
};

qor::engine::NavCrowdSettings Avoidance(int divisions, int rings, int depth) {
  qor::engine::NavCrowdSettings s;
  s.avoidanceDivisions = divisions;
  s.avoidanceRings = rings;
  s.avoidanceDepth = depth;
  return s;
}

void CrowdUpdate(benchmark::State& state, qor::engine::NavCrowdSettings settings) {
  Battle battle(static_cast<int>(state.range(0)), settings);
  int frame = 0;
  for (auto _ : state) {
    if (++frame % 240 == 0) {
      state.PauseTiming();
      battle.Reset();
      state.ResumeTiming();
    }
    battle.Frame();
  }
  state.counters["plans_per_frame"] = benchmark::Counter(static_cast<double>(battle.crowd->PathPlanCount()) / frame);
}

BENCHMARK_CAPTURE(CrowdUpdate, low_5_2_1, Avoidance(5, 2, 1))->Arg(20)->Arg(55)->Arg(110)->Arg(220)->Unit(benchmark::kMicrosecond);
qor::engine::NavCrowdSettings Variant(float range, float maxRadius, bool vis, float sep) {
  qor::engine::NavCrowdSettings s = Avoidance(5, 2, 1);
  s.collisionRangeScale = range;
  s.maxAgentRadius = maxRadius;
  s.optimizeVisibility = vis;
  s.separationWeight = sep;
  return s;
}
BENCHMARK_CAPTURE(CrowdUpdate, r6, Variant(6, 1, true, 2))->Arg(110)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CrowdUpdate, r5, Variant(5, 1, true, 2))->Arg(110)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CrowdUpdate, r4, Variant(4, 1, true, 2))->Arg(110)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CrowdUpdate, r8_m05, Variant(8, 0.5f, true, 2))->Arg(110)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CrowdUpdate, r5_m05, Variant(5, 0.5f, true, 2))->Arg(110)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CrowdUpdate, r8_novis, Variant(8, 1, false, 2))->Arg(110)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CrowdUpdate, r8_nosep, Variant(8, 1, true, 0))->Arg(110)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CrowdUpdate, medium_5_2_2, Avoidance(5, 2, 2))->Arg(110)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CrowdUpdate, good_7_2_3, Avoidance(7, 2, 3))->Arg(110)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CrowdUpdate, high_7_3_3, Avoidance(7, 3, 3))->Arg(110)->Unit(benchmark::kMicrosecond);

}  // namespace
