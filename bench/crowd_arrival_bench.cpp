// The game's crowd beside the navigation library's stock crowd (DetourCrowd at its default
// settings) on the same mesh with the same agents, sent to one goal area: 90 seconds at 30 steps
// a second, the two crowds stepped in turns of one second each so that machine drift hits both
// alike. Counters: each crowd's milliseconds of stepping, their ratio, the share of agents within
// 1 m of their slot at the end and the most overlapping pairs seen at any step.
//
// Instruction counts: the steps of each crowd run inside a function of its own, so callgrind can
// count one at a time, e.g.
//   valgrind --tool=callgrind --toggle-collect='*StepGameCrowd*' build/release/qor_bench --benchmark_filter='CrowdArrival/55$'
//   valgrind --tool=callgrind --toggle-collect='*StepStockCrowd*' build/release/qor_bench --benchmark_filter='CrowdArrival/55$'

#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/crowd_arrival_scene.h"
#include "platform/nav_crowd.h"
#include "platform/navigation.h"

namespace {

namespace engine = qor::engine;
namespace arrival = qor::engine::crowd_arrival;
using engine::Vec3;

const engine::NavMesh& ArrivalMesh() {
  static const engine::NavBakeResult baked = engine::NavMesh::Bake(arrival::Ground());
  return baked.mesh;
}

class GameCrowd {
 public:
  GameCrowd(const engine::NavMesh& mesh, const arrival::Layout& layout)
      : crowd_(mesh, static_cast<int>(layout.starts.size())) {
    for (size_t i = 0; i < layout.starts.size(); ++i) {
      const int id = crowd_.AddAgent(layout.starts[i], arrival::kRadius, arrival::kSpeed);
      ids_.push_back(id);
      ok_ = ok_ && id >= 0 && crowd_.SetDestination(id, layout.slots[i]);
    }
  }
  bool Ok() const { return ok_; }
  __attribute__((noinline)) void StepGameCrowd(int steps) {
    for (int i = 0; i < steps; ++i) crowd_.Update(arrival::kStepSeconds);
  }
  std::vector<Vec3> Positions() const {
    std::vector<Vec3> out;
    for (int id : ids_) out.push_back(crowd_.Position(id));
    return out;
  }

 private:
  engine::NavCrowd crowd_;
  std::vector<int> ids_;
  bool ok_ = true;
};

struct CrowdDeleter { void operator()(dtCrowd* c) const { dtFreeCrowd(c); } };

// The stock crowd with the settings its own documentation and sample start from.
class StockCrowd {
 public:
  StockCrowd(const engine::NavMesh& mesh, const arrival::Layout& layout) : crowd_(dtAllocCrowd()) {
    const int n = static_cast<int>(layout.starts.size());
    ok_ = crowd_ && crowd_->init(n, 1.0f, mesh.DetourMesh());
    if (!ok_) return;
    dtCrowdAgentParams p{};
    p.radius = arrival::kRadius;
    p.height = mesh.Settings().agentHeight;
    p.maxAcceleration = 8.0f;
    p.maxSpeed = arrival::kSpeed;
    p.collisionQueryRange = p.radius * 12.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = 3;
    p.separationWeight = 2.0f;
    const dtNavMeshQuery* query = crowd_->getNavMeshQuery();
    for (int i = 0; i < n; ++i) {
      const float start[3] = {layout.starts[i].x, layout.starts[i].y, layout.starts[i].z};
      const float slot[3] = {layout.slots[i].x, layout.slots[i].y, layout.slots[i].z};
      const int id = crowd_->addAgent(start, &p);
      dtPolyRef ref = 0;
      float nearest[3];
      query->findNearestPoly(slot, crowd_->getQueryExtents(), crowd_->getFilter(0), &ref, nearest);
      ok_ = ok_ && id >= 0 && ref && crowd_->requestMoveTarget(id, ref, nearest);
      ids_.push_back(id);
    }
  }
  bool Ok() const { return ok_; }
  __attribute__((noinline)) void StepStockCrowd(int steps) {
    for (int i = 0; i < steps; ++i) crowd_->update(arrival::kStepSeconds, nullptr);
  }
  std::vector<Vec3> Positions() const {
    std::vector<Vec3> out;
    for (int id : ids_) {
      const float* p = crowd_->getAgent(id)->npos;
      out.push_back({p[0], p[1], p[2]});
    }
    return out;
  }

 private:
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd_;
  std::vector<int> ids_;
  bool ok_ = true;
};

struct Tally {
  double seconds = 0;
  int worstOverlap = 0;
};

template <typename Crowd, typename Step>
void Turn(Crowd& crowd, Step step, int steps, Tally& tally) {
  for (int i = 0; i < steps; ++i) {
    const auto started = std::chrono::steady_clock::now();
    (crowd.*step)(1);
    tally.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    tally.worstOverlap = std::max(tally.worstOverlap, arrival::OverlappingPairs(crowd.Positions()));
  }
}

void CrowdArrival(benchmark::State& state) {
  const int agents = static_cast<int>(state.range(0));
  const engine::NavMesh& mesh = ArrivalMesh();
  const arrival::Layout layout = arrival::MakeLayout(agents);
  Tally ours, stock;
  double oursArrived = 0, stockArrived = 0;
  for (auto _ : state) {
    GameCrowd game(mesh, layout);
    StockCrowd library(mesh, layout);
    if (!game.Ok() || !library.Ok()) {
      state.SkipWithError("an agent found no mesh");
      return;
    }
    constexpr int kTurn = 30;  // steps, one second of game time
    for (int done = 0; done < arrival::kSteps; done += kTurn) {
      Turn(game, &GameCrowd::StepGameCrowd, kTurn, ours);
      Turn(library, &StockCrowd::StepStockCrowd, kTurn, stock);
    }
    oursArrived += arrival::Arrived(game.Positions(), layout);
    stockArrived += arrival::Arrived(library.Positions(), layout);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours.seconds * 1000 / runs;
  state.counters["stock_ms"] = stock.seconds * 1000 / runs;
  state.counters["cost_ratio"] = ours.seconds / stock.seconds;
  state.counters["ours_arrived_pct"] = 100.0 * oursArrived / runs / agents;
  state.counters["stock_arrived_pct"] = 100.0 * stockArrived / runs / agents;
  state.counters["ours_overlaps"] = ours.worstOverlap;
  state.counters["stock_overlaps"] = stock.worstOverlap;
}
BENCHMARK(CrowdArrival)->Arg(55)->Arg(110)->Arg(220)->Arg(440)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
