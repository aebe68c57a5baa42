// Navigation costs at the game's largest level, on its real stage geometry: the whole level
// built as a scene load does it (stages, enemies, the bake, the army), the bake alone with the
// game's settings and with others for comparison, and one crowd update of a battle's agents.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/game.h"
#include "core/save_keys.h"
#include "core/scene_services.h"
#include "level/stage.h"
#include "level/stage_manager.h"
#include "platform/game_object.h"
#include "platform/nav_agent.h"
#include "platform/nav_crowd.h"
#include "platform/navigation.h"

namespace {

namespace engine = qor::engine;
using engine::NavBakeSettings;
using engine::NavCrowd;
using engine::NavGeometry;
using engine::NavMesh;
using engine::NavPartition;
using engine::Vec3;

// The catalogue index of the level with the most stages, and among those the most enemies.
int32_t LargestLevel(const Qor::Content::Catalogue& catalogue) {
  int32_t best = 0;
  auto size = [&](int32_t i) {
    const auto& l = catalogue.levels[i];
    int32_t enemies = l.finalWarriors + l.finalArchers + (l.boss.empty() ? 0 : 1);
    for (const auto& s : l.stages) enemies += s.warriors + s.archers;
    return std::pair<size_t, int32_t>(l.stages.size(), enemies);
  };
  for (int32_t i = 1; i < static_cast<int32_t>(catalogue.levels.size()); ++i)
    if (size(i) > size(best)) best = i;
  return best;
}

// The real game, headless, with its scene on the largest level. Started once and shared.
Qor::Game& LargestLevelGame() {
  static std::unique_ptr<Qor::Game> game = [] {
    Qor::Game::StartResult started = Qor::Game::Start({});
    if (!started.game) {
      std::fprintf(stderr, "the game did not start: %s\n", started.error.c_str());
      std::exit(1);
    }
    Qor::Game& g = *started.game;
    g.Save().SetInt(Qor::SaveKeys::kCompletedLevels, LargestLevel(g.Content().catalogue));
    g.Save().CommitFrame();
    if (const std::string error = g.Restart(); !error.empty()) {
      std::fprintf(stderr, "the game did not restart: %s\n", error.c_str());
      std::exit(1);
    }
    return std::move(started.game);
  }();
  return *game;
}

engine::NavSurface& Surface() { return *Qor::SceneServices::Find<Qor::StageManager>()->Surface(); }

// The geometry the surface bakes from, gathered as it gathers it.
NavGeometry LevelGeometry(Qor::Game& game) {
  NavGeometry world;
  std::vector<engine::NavGeometrySource*> sources;
  game.GetScene().FindAllActive(sources);
  for (const engine::NavGeometrySource* source : sources) world.Append(source->geometry, source->GetTransform().Position());
  return world;
}

void SetLevelCounters(benchmark::State& state) {
  const Qor::StageManager& stages = *Qor::SceneServices::Find<Qor::StageManager>();
  int enemies = 0;
  for (const auto& item : stages.Stages()) enemies += item->Enemies().Count();
  state.counters["level"] = stages.LevelIndex() + 1;
  state.counters["stages"] = static_cast<double>(stages.Stages().size());
  state.counters["enemies"] = enemies;
}

// What a scene load of the largest level costs: every object of the scene, the layout of six
// stages with their enemies, the bake and the army.
void LargestLevelSceneLoad(benchmark::State& state) {
  Qor::Game& game = LargestLevelGame();
  double bakeMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    engine::NavSurface::ForgetRecentBakes();
    state.ResumeTiming();
    game.GetEngine().LoadScene(0);
    game.Frame();
    bakeMs += Surface().LastBakeMilliseconds();
  }
  SetLevelCounters(state);
  state.counters["bake_ms"] = bakeMs / static_cast<double>(state.iterations());
}
BENCHMARK(LargestLevelSceneLoad)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The surface's own bake of the laid-out level: gathering the sources, the bake, a new crowd
// and every agent joining it.
void LargestLevelSurfaceBake(benchmark::State& state) {
  Qor::Game& game = LargestLevelGame();
  (void)game;
  for (auto _ : state) {
    state.PauseTiming();
    engine::NavSurface::ForgetRecentBakes();
    state.ResumeTiming();
    if (!Surface().BuildNavMesh()) state.SkipWithError("the bake failed");
  }
  SetLevelCounters(state);
  state.counters["agents"] = Surface().Crowd()->ActiveCount();
}
BENCHMARK(LargestLevelSurfaceBake)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The bake alone over the same geometry, with the game's settings and with others.
void BakeLargestLevel(benchmark::State& state, NavBakeSettings settings) {
  const NavGeometry level = LevelGeometry(LargestLevelGame());
  engine::NavBakeStats stats;
  for (auto _ : state) {
    auto result = NavMesh::Bake(level, settings);
    if (!result.Ok()) state.SkipWithError(result.message.c_str());
    stats = result.stats;
    benchmark::DoNotOptimize(result);
  }
  state.counters["triangles"] = level.TriangleCount();
  state.counters["polys"] = stats.polygons;
  state.counters["built"] = stats.tilesBuilt;
  state.counters["reused"] = stats.tilesReused;
}

NavBakeSettings Settings(float cellSize, NavPartition partition, int tileSize) {
  NavBakeSettings s;
  s.cellSize = cellSize;
  s.partition = partition;
  s.tileSize = tileSize;
  return s;
}

#define QOR_BAKE(name, ...) \
  BENCHMARK_CAPTURE(BakeLargestLevel, name, __VA_ARGS__)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)

QOR_BAKE(game_settings, NavBakeSettings{.cellSize = 0.3f, .filterLedges = false});  // as the stage surface bakes
QOR_BAKE(cs020_watershed, Settings(0.2f, NavPartition::Watershed, 0));
QOR_BAKE(cs020_monotone, Settings(0.2f, NavPartition::Monotone, 0));
QOR_BAKE(cs030_monotone, Settings(0.3f, NavPartition::Monotone, 0));
// One tile per stage length (22.6 m = 100 cells): identical stage tiles are baked once.
QOR_BAKE(tiled_cs0226_monotone, Settings(0.226f, NavPartition::Monotone, 100));

// The same bake with the game's settings, kept in a bake store: what a later start pays for the
// level, beside game_settings above (the first start pays that, and writes the record).
void BakeLargestLevelKept(benchmark::State& state) {
  const NavGeometry level = LevelGeometry(LargestLevelGame());
  const NavBakeSettings settings{.cellSize = 0.3f, .filterLedges = false};
  char folder[] = "/tmp/qor-bench-bakes-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  NavMesh::KeepBakesIn(folder);
  const bool written = NavMesh::Bake(level, settings).Ok();
  bool loaded = true;
  for (auto _ : state) {
    auto result = NavMesh::Bake(level, settings);
    loaded = loaded && written && result.stats.fromStore;
    benchmark::DoNotOptimize(result);
  }
  NavMesh::KeepBakesIn({});
  std::filesystem::remove_all(folder);
  if (!loaded) state.SkipWithError("the bake was not loaded from the store");
}
BENCHMARK(BakeLargestLevelKept)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Two armies on one stage of the largest level, each agent chasing one of the other side as in
// a battle: destinations are set every frame to the moving target's position. The armies are
// set back in their lines every four seconds, so the measure covers the approach and the melee
// rather than agents standing still.
struct Battle {
  std::unique_ptr<NavCrowd> crowd;
  std::vector<int> ids;
  std::vector<Vec3> starts;

  Battle(const NavMesh& mesh, Vec3 stageCentre, int agents, const engine::NavCrowdSettings& settings) {
    crowd = std::make_unique<NavCrowd>(mesh, agents, settings);
    const int perSide = agents / 2;
    for (int i = 0; i < agents; ++i) {
      const bool player = i < perSide;
      const int k = player ? i : i - perSide;
      const Vec3 p = stageCentre + Vec3{-16.0f + static_cast<float>(k % 30) * 1.1f, 0,
                                        (player ? -9.0f : 9.0f) + (player ? 1 : -1) * static_cast<float>(k / 30) * 1.1f};
      starts.push_back(p);
      const int id = crowd->AddAgent(p, 0.35f, 3.5f);
      if (id < 0) continue;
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

engine::NavCrowdSettings Avoidance(int divisions, int rings, int depth) {
  engine::NavCrowdSettings s;
  s.avoidanceDivisions = divisions;
  s.avoidanceRings = rings;
  s.avoidanceDepth = depth;
  return s;
}

void CrowdUpdate(benchmark::State& state, engine::NavCrowdSettings settings) {
  Qor::Game& game = LargestLevelGame();
  const NavMesh& mesh = *Surface().Mesh();
  const Vec3 centre = Qor::SceneServices::Find<Qor::StageManager>()->Stages()[1]->GetTransform().Position();
  (void)game;
  Battle battle(mesh, centre, static_cast<int>(state.range(0)), settings);
  if (static_cast<int>(battle.ids.size()) != state.range(0)) state.SkipWithError("not every agent found the mesh");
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

// The game's crowd settings at the sizes of a battle: 110 is the largest army against as many.
BENCHMARK_CAPTURE(CrowdUpdate, game_settings, engine::NavCrowdSettings{})->Arg(20)->Arg(55)->Arg(110)->Arg(220)->Unit(benchmark::kMicrosecond);
// Better avoidance costs more: the knob against the default.
BENCHMARK_CAPTURE(CrowdUpdate, medium_5_2_2, Avoidance(5, 2, 2))->Arg(110)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CrowdUpdate, high_7_3_3, Avoidance(7, 3, 3))->Arg(110)->Unit(benchmark::kMicrosecond);

}  // namespace
