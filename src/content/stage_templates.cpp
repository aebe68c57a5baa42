#include "content/stage_templates.h"

#include <algorithm>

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
constexpr int kPlayerColumns = 11;
constexpr float kPlayerSpacingX = 1.25f, kPlayerSpacingZ = 1.3f, kPlayerFrontZ = -4.5f;
constexpr int kEnemyColumns = 10;
constexpr float kEnemySpacingX = 1.3f, kEnemySpacingZ = 1.3f, kEnemyFrontZ = 4.5f;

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
  // Rows of eleven from the front: warriors, placed first, lead; archers stand behind.
  const int row = index / kPlayerColumns, k = index % kPlayerColumns;
  return {RowX(k, kPlayerColumns, kPlayerSpacingX), 0, kPlayerFrontZ - static_cast<float>(row) * kPlayerSpacingZ};
}

Vec3 EnemyPoint(int index) {
  const int row = index / kEnemyColumns, k = index % kEnemyColumns;
  return {RowX(k, kEnemyColumns, kEnemySpacingX), 0, kEnemyFrontZ + static_cast<float>(row) * kEnemySpacingZ};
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
