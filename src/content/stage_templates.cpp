#include "content/stage_templates.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "content/art.h"
#include "level/stage.h"
#include "platform/game_object.h"
#include "platform/nav_agent.h"
#include "platform/render_model.h"

namespace Qor::Content {

namespace engine = qor::engine;
using engine::GameObject;
using engine::Scene;
using engine::Vec3;

namespace {
// The player's places: a block of 11 x 5 (the largest army) standing where the menu's camera sees
// it above the shop's cards, on the first stage and on the last stage of the longest level, where
// the camera has gained 2 m on the stages. The camera stands 3.75 m to one side and sees a little
// more ground on that side, so the block stands 0.3 m towards it. Close ranks: the agents are
// 0.7 m wide.
constexpr int kBlockColumns = 11, kBlockRows = 5;
constexpr float kPlaceSpacingX = 0.8f, kPlaceSpacingZ = 0.8f, kBlockFrontZ = 2.0f, kBlockMiddleX = -0.3f;
constexpr float kBlockBackZ = kBlockFrontZ - static_cast<float>(kBlockRows - 1) * kPlaceSpacingZ;
// Places past the block (tools and benchmarks field more than the shop sells) stand in wide rows
// behind it, clear of the obstacles that stand beside the field (9 m and more from the middle).
constexpr int kWideColumns = 15;
constexpr float kWideSpacing = 1.1f, kWideFrontZ = kBlockBackZ - 1.0f;

constexpr int kEnemyColumns = 10, kEnemyRows = 5;
constexpr float kEnemySpacingX = 1.3f, kEnemySpacingZ = 1.3f, kEnemyFrontZ = 4.5f;
// Enemy points past five rows stand beside them, on both sides, in the same rows: behind the
// fifth row the ground ends.
constexpr int kEnemySideColumns = 7;
constexpr float kEnemySideInnerX = static_cast<float>(kEnemyColumns / 2) * kEnemySpacingX + kEnemySpacingX / 2;

// The block's cells in the order the army fills them: any first n of them make a block centred
// on the front row's middle, about twice as wide as deep, so a small army stands together in
// front of the camera and a big one grows backwards and to the sides.
struct Cell {
  int column;  // -5 to 5, from the middle
  int row;     // 0 in front
};
const std::vector<Cell>& BlockOrder() {
  static const std::vector<Cell> order = [] {
    std::vector<Cell> cells;
    constexpr int half = kBlockColumns / 2;
    for (int row = 0; row < kBlockRows; ++row)
      for (int column = -half; column <= half; ++column) cells.push_back({column, row});
    // The ring a cell lies on: its share of the block's half width or depth, whichever is more.
    const auto ring = [](const Cell& c) {
      return std::max(std::abs(c.column) * (kBlockRows - 1), c.row * half);
    };
    std::stable_sort(cells.begin(), cells.end(), [&](const Cell& a, const Cell& b) {
      const auto key = [&](const Cell& c) { return std::make_tuple(ring(c), c.row, std::abs(c.column), c.column); };
      return key(a) < key(b);
    });
    return cells;
  }();
  return order;
}

GameObject& Point(Scene& scene, const char* name, engine::Transform& parent, Vec3 at) {
  GameObject& point = scene.CreateObject(name, &parent);
  point.GetTransform().SetLocalPosition(at);
  return point;
}

GameObject& BuildStage(Scene& scene, const StageLook& look, bool final) {
  const Art& art = Art::Get();
  GameObject& root = scene.CreateObject(final ? "FinalStage" : "Stage");
  auto& item = root.AddComponent<Stage>();

  GameObject& ground = scene.CreateObject("Ground", &root.GetTransform());
  ground.AddComponent<engine::MeshRenderer>(art.Ground(look, final), art.plainMaterial);
  // The ground stands at the stage's origin and carries the whole stage's navigation, obstacles
  // included.
  ground.AddComponent<engine::NavGeometrySource>().geometry = StageNavGeometry(look);
  for (const ObstaclePlacement& o : look.obstacles) {
    GameObject& obstacle = scene.CreateObject("Obstacle", &root.GetTransform());
    obstacle.GetTransform().SetLocalPosition({o.x, 0, o.z});
    obstacle.AddComponent<engine::MeshRenderer>(art.Obstacle(look, o), art.plainMaterial);
  }
  for (const PropPlacement& p : final ? look.finalProps : look.props) {
    GameObject& prop = scene.CreateObject(p.kind.c_str(), &root.GetTransform());
    prop.GetTransform().SetLocalPosition({p.x, 0, p.z});
    prop.AddComponent<engine::MeshRenderer>(art.Prop(p.kind), art.plainMaterial).castsShadow = true;
  }

  const int enemyPoints = final ? look.finalEnemyPoints : look.enemyPoints;
  for (int i = 0; i < enemyPoints; ++i) item.enemyPoints.emplace_back(&Point(scene, "EnemyPoint", root.GetTransform(), EnemyPoint(i)).GetTransform());
  for (int i = 0; i < look.playerPlaces; ++i)
    item.playerPoints.emplace_back(&Point(scene, "PlayerPlace", root.GetTransform(), PlayerPlace(i)).GetTransform());
  if (final && look.bossPoint) item.bossPoint = &Point(scene, "BossPoint", root.GetTransform(), kBossPoint).GetTransform();
  return root;
}

engine::PrefabRef StagePrefab(const StageLook& look, bool final) {
  return std::make_shared<engine::Prefab>(
      engine::Prefab{look.name + (final ? "-final" : ""), [look, final](Scene& scene) -> GameObject& { return BuildStage(scene, look, final); }});
}

// The x of the k-th unit of a row: the first stands in the middle, the next ones alternately
// beside it, so that a small group is centred in front of the camera instead of at one edge.
float RowX(int k, int columns, float spacing) {
  if (columns % 2 == 1) {
    const int step = (k + 1) / 2;  // 0, 1, 1, 2, 2, ...
    return static_cast<float>(k % 2 == 1 ? step : -step) * spacing;
  }
  const float half = static_cast<float>(k / 2) + 0.5f;  // 0.5, 0.5, 1.5, 1.5, ...
  return (k % 2 == 0 ? half : -half) * spacing;
}
}  // namespace

Vec3 PlayerPlace(int index) {
  const std::vector<Cell>& block = BlockOrder();
  if (index < static_cast<int>(block.size())) {
    const Cell& c = block[static_cast<size_t>(index)];
    return {kBlockMiddleX + static_cast<float>(c.column) * kPlaceSpacingX, 0, kBlockFrontZ - static_cast<float>(c.row) * kPlaceSpacingZ};
  }
  const int wide = index - static_cast<int>(block.size()), row = wide / kWideColumns, k = wide % kWideColumns;
  return {RowX(k, kWideColumns, kWideSpacing), 0, kWideFrontZ - static_cast<float>(row) * kWideSpacing};
}

Vec3 EnemyPoint(int index) {
  constexpr int kRowBlock = kEnemyColumns * kEnemyRows;
  if (index < kRowBlock) {
    const int row = index / kEnemyColumns, k = index % kEnemyColumns;
    return {RowX(k, kEnemyColumns, kEnemySpacingX), 0, kEnemyFrontZ + static_cast<float>(row) * kEnemySpacingZ};
  }
  // Beside the rows, alternately right and left, outwards; then the next row.
  const int side = index - kRowBlock, row = side / (2 * kEnemySideColumns), k = side % (2 * kEnemySideColumns);
  const float x = kEnemySideInnerX + static_cast<float>(k / 2) * kEnemySpacingX;
  return {k % 2 == 0 ? x : -x, 0, kEnemyFrontZ + static_cast<float>(row) * kEnemySpacingZ};
}

LookTemplates MakeLookTemplates(const StageLook& look) {
  return {StagePrefab(look, false), StagePrefab(look, true), look.name};
}

engine::NavGeometry StageNavGeometry(const StageLook& look) {
  engine::NavGeometry geometry;
  geometry.AddQuad({0, 0, 0}, kWalkableWidth, kStageLength);
  constexpr float kHalfWidth = kWalkableWidth / 2;
  for (const ObstaclePlacement& o : look.obstacles) {
    const float left = std::max(o.x - o.w / 2, -kHalfWidth), right = std::min(o.x + o.w / 2, kHalfWidth);
    if (!(left < right)) continue;
    geometry.AddBox({(left + right) / 2, o.h / 2, o.z}, {right - left, o.h, o.d}, false);
  }
  return geometry;
}

engine::NavBakeSettings StageBakeSettings() {
  engine::NavBakeSettings settings;
  settings.filterLedges = false;
  settings.cellSize = 0.3f;
  return settings;
}

}  // namespace Qor::Content
