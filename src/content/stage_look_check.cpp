#include "content/stage_look_check.h"

#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "content/stage_templates.h"
#include "level/stage_manager.h"
#include "platform/navigation.h"

namespace Qor::Content {

namespace {

namespace engine = qor::engine;
using engine::Vec3;

constexpr float kHalfLength = kStageLength / 2;
constexpr float kHalfWidth = kWalkableWidth / 2;

// A point that one stage of a layout places, to be joined to its stage's first player place.
struct StagePoint {
  std::string name;   // "player place 3", "enemy point 12", "the boss point"
  const char* field;  // the look's field that places it
  Vec3 local;         // stage space
};

// One stage of a baked layout: where it lies and what it must join.
struct LayoutStage {
  const char* item;  // "ordinary stage", "final stage"
  float z = 0;       // metres along the layout
  std::vector<StagePoint> points;  // player places first
};

std::string At(Vec3 p) { return fmt::format("(x {:.2f}, z {:.2f})", p.x, p.z); }

std::vector<StagePoint> StagePoints(const StageLook& look, bool final) {
  std::vector<StagePoint> points;
  for (int i = 0; i < look.playerPlaces; ++i) points.push_back({fmt::format("player place {}", i), "playerPlaces", PlayerPlace(i)});
  const int enemies = final ? look.finalEnemyPoints : look.enemyPoints;
  const char* field = final ? "finalEnemyPoints" : "enemyPoints";
  for (int i = 0; i < enemies; ++i) points.push_back({fmt::format("enemy point {}", i), field, EnemyPoint(i)});
  if (final && look.bossPoint) points.push_back({"the boss point", "bossPoint", kBossPoint});
  return points;
}

// An obstacle belongs to one stage: reaching into the next one it would change stages that this
// check never sees.
std::optional<LookFault> CheckObstaclesStayOnTheirStage(const StageLook& look) {
  for (size_t i = 0; i < look.obstacles.size(); ++i) {
    const ObstaclePlacement& o = look.obstacles[i];
    const float near = o.z - o.d / 2, far = o.z + o.d / 2;
    if (near < -kHalfLength || far > kHalfLength)
      return LookFault{fmt::format("obstacles[{}]", i), "z",
                       fmt::format("the obstacle spans z {:.2f} to {:.2f} m, past its stage's ground (z -{:.2f} to {:.2f} m)",
                                   near, far, kHalfLength, kHalfLength)};
  }
  return std::nullopt;
}

// Bakes the stages in a row, as a level lays them out, and joins every point of each stage to its
// first player place, and each stage's first place to the next stage's.
std::optional<LookFault> CheckLayout(const StageLook& look, const std::vector<LayoutStage>& stages) {
  const engine::NavGeometry stage = StageNavGeometry(look);
  engine::NavGeometry row;
  for (const LayoutStage& s : stages) row.Append(stage, {0, 0, s.z});
  const engine::NavBakeSettings settings = StageBakeSettings();
  const engine::NavBakeResult baked = engine::NavMesh::Bake(row, settings);
  if (!baked.Ok()) return LookFault{stages.front().item, "obstacles", "the navigation bake failed: " + baked.message};
  const engine::NavMesh& mesh = baked.mesh;
  const float edge = settings.agentRadius;
  for (const LayoutStage& s : stages) {
    const Vec3 offset{0, 0, s.z};
    for (const StagePoint& p : s.points) {
      // A point on another stage's ground would put its unit in another stage's battle.
      if (std::fabs(p.local.x) > kHalfWidth || std::fabs(p.local.z) > kHalfLength)
        return LookFault{s.item, p.field,
                         fmt::format("{} {} stands past its stage's ground (x -{:.1f} to {:.1f} m, z -{:.1f} to {:.1f} m): "
                                     "fewer fit on a stage",
                                     p.name, At(p.local), kHalfWidth, kHalfWidth, kHalfLength, kHalfLength)};
      // A point lies on the mesh when the way from it to itself exists.
      if (mesh.FindPath(p.local + offset, p.local + offset)) continue;
      if (std::fabs(p.local.x) > kHalfWidth - edge || std::fabs(p.local.z) > kHalfLength - edge)
        return LookFault{s.item, p.field, fmt::format("{} {} stands at the edge of the ground, where nobody can walk", p.name, At(p.local))};
      return LookFault{s.item, "obstacles", fmt::format("{} {} stands in or against an obstacle", p.name, At(p.local))};
    }
    const StagePoint& first = s.points.front();
    for (const StagePoint& p : s.points)
      if (!mesh.FindPath(first.local + offset, p.local + offset))
        return LookFault{s.item, "obstacles",
                         fmt::format("no path joins {} {} to {} {}: the obstacles wall it off", first.name, At(first.local),
                                     p.name, At(p.local))};
  }
  for (size_t i = 0; i + 1 < stages.size(); ++i) {
    const Vec3 from = stages[i].points.front().local + Vec3{0, 0, stages[i].z};
    const Vec3 to = stages[i + 1].points.front().local + Vec3{0, 0, stages[i + 1].z};
    if (!mesh.FindPath(from, to))
      return LookFault{stages[i].item, "obstacles",
                       "no path leads from the player places to those of the next stage: the obstacles close the way across"};
  }
  return std::nullopt;
}

}  // namespace

std::optional<LookFault> CheckStageLook(const StageLook& look, const LookUse& use) {
  if (look.playerPlaces < 1) return LookFault{"", "playerPlaces", "a stage needs player places"};
  if (auto fault = CheckObstaclesStayOnTheirStage(look)) return fault;
  if (use.ordinaryStages) {
    std::vector<LayoutStage> row{{"ordinary stage", 0, StagePoints(look, false)},
                                 {"final stage", StageManager::kStageSpacing, StagePoints(look, true)}};
    // The final stage alone is checked below, with less ground around it than here; here only
    // its places count, as the way's end.
    if (use.finalAlone) row[1].points.resize(static_cast<size_t>(look.playerPlaces));
    if (auto fault = CheckLayout(look, row)) return fault;
  }
  if (use.finalAlone) return CheckLayout(look, {{"final stage", 0, StagePoints(look, true)}});
  return std::nullopt;
}

}  // namespace Qor::Content
