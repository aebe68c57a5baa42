/*
 * Loads a level of three ordinary stages and a final one, and questions the navigation mesh baked
 * for it. The first two tests repeat this for looks 0 to 2, asking for paths between army places,
 * spawn points and neighbouring stages, then probing the ground around each obstacle. The last
 * test compares the crowd's capacity and active agents with the units in the scene.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/save_keys.h"
#include "core/scene_services.h"
#include "level/progress_world.h"
#include "level/stage.h"
#include "level/stage_manager.h"
#include "platform/nav_agent.h"

namespace {

using qor::engine::Vec3;
namespace Keys = Qor::SaveKeys;

using test::kThreeStageLevel;

// Adds up the legs from the start through each corner in turn, moving its own copy of `from`
// along. No corners give 0, and a first corner equal to the start adds nothing.
float PathLength(Vec3 from, const std::vector<Vec3>& corners) {
  float total = 0;
  for (Vec3 c : corners) {
    total += qor::engine::Distance(from, c);
    from = c;
  }
  return total;
}

TEST(LevelNavigation, EveryPlaceReachesEverySpawnPointOfItsStageAndTheNextStageInEveryLook) {
  for (int32_t look = 0; look < 3; ++look) {
    SCOPED_TRACE("look " + std::to_string(look));
    test::ProgressWorld world({{Keys::kCompletedLevels, kThreeStageLevel}, {Keys::kStageSetIndex, look}});
    Qor::StageManager& stages = *Qor::SceneServices::Find<Qor::StageManager>();
    ASSERT_EQ(stages.Look(), look);
    const qor::engine::NavMesh* mesh = stages.Surface()->Mesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_TRUE(mesh->IsReady());
    const size_t count = stages.Stages().size();
    ASSERT_EQ(count, 4u);
    int paths = 0;
    for (size_t s = 0; s < count; ++s) {
      const Qor::Stage& stage = *stages.Stages()[s].Get();
      ASSERT_GE(stage.playerPoints.size(), 55u);
      for (size_t p = 0; p < stage.playerPoints.size(); ++p) {
        const Vec3 place = stage.playerPoints[p]->Position();
        for (size_t e = 0; e < stage.enemyPoints.size(); ++e) {
          ASSERT_TRUE(mesh->FindPath(place, stage.enemyPoints[e]->Position()))
              << "stage " << s << ": place " << p << " to spawn point " << e;
          ++paths;
        }
        if (stage.bossPoint) {
          EXPECT_TRUE(mesh->FindPath(place, stage.bossPoint->Position())) << "stage " << s << ": place " << p << " to the boss point";
        }
        if (s + 1 < count) {
          const Qor::Stage& next = *stages.Stages()[s + 1].Get();
          // Every sixth place of the next stage is a sample that keeps the number of paths down.
          // The check after the loop adds the place with the same index, where a unit keeping its
          // place number would go, so the next stage needs at least as many places as this one.
          for (size_t q = 0; q < next.playerPoints.size(); q += 6)
            ASSERT_TRUE(mesh->FindPath(place, next.playerPoints[q]->Position()))
                << "stage " << s << " place " << p << " to stage " << s + 1 << " place " << q;
          ASSERT_TRUE(mesh->FindPath(place, next.playerPoints[p]->Position()));
        }
      }
    }
    // Guards against loops that pass without asking for a path, as they would if the stages had no
    // spawn points.
    EXPECT_GT(paths, 4 * Qor::kArmyCap * 40);
  }
}

TEST(LevelNavigation, ObstaclesOfEveryLookAreWalkedAroundAndTheirTopsAreNotWalkable) {
  for (int32_t look = 0; look < 3; ++look) {
    SCOPED_TRACE("look " + std::to_string(look));
    test::ProgressWorld world({{Keys::kCompletedLevels, kThreeStageLevel}, {Keys::kStageSetIndex, look}});
    Qor::StageManager& stages = *Qor::SceneServices::Find<Qor::StageManager>();
    const qor::engine::NavMesh& mesh = *stages.Surface()->Mesh();
    const auto& obstacles = world.GetGame().Content().catalogue.looks[look].obstacles;
    ASSERT_FALSE(obstacles.empty());
    for (size_t s = 0; s < stages.Stages().size(); ++s) {
      const Vec3 origin = stages.Stages()[s]->GetTransform().Position();
      // The stage is a copy of the stored look's template: its obstacles stand where it puts them.
      std::vector<Vec3> placed;
      for (const qor::engine::Transform* child : stages.Stages()[s]->GetTransform().Children())
        if (child->Object().Name() == "Obstacle") placed.push_back(child->LocalPosition());
      ASSERT_EQ(placed.size(), obstacles.size());
      for (size_t i = 0; i < obstacles.size(); ++i) EXPECT_EQ(placed[i], (Vec3{obstacles[i].x, 0, obstacles[i].z}));
      for (const auto& o : obstacles) {
        const Vec3 centre = origin + Vec3{o.x, 0, o.z};
        // The search box is small so that it does not reach the walkable ground beside the
        // obstacle and report that instead.
        EXPECT_FALSE(mesh.NearestPoint(centre + Vec3{0, o.h, 0}, {0.3f, 0.5f, 0.3f}).has_value()) << "top of an obstacle";
        EXPECT_FALSE(mesh.NearestPoint(centre, {0.3f, 0.5f, 0.3f}).has_value()) << "ground under an obstacle";
        // Both points lie 1.5 beyond the obstacle's faces, on a line through its centre. For a
        // depth of 2 they are 5 apart, and the path must be longer than 5.5 to count as a detour.
        const Vec3 before = centre + Vec3{0, 0, -(o.d / 2 + 1.5f)};
        const Vec3 after = centre + Vec3{0, 0, o.d / 2 + 1.5f};
        std::vector<Vec3> corners;
        ASSERT_TRUE(mesh.FindPath(before, after, &corners)) << "stage " << s << " obstacle at " << o.x << ", " << o.z;
        EXPECT_GT(PathLength(before, corners), o.d + 3.0f + 0.5f) << "the way bends around the obstacle";
      }
    }
  }
}

// After a respawn the replaced units exist beside the new ones until the frame ends, so two whole
// armies can be in the scene at once.
TEST(LevelNavigation, TheCrowdHoldsEveryEnemyAndTwiceTheLargestArmy) {
  // No army is stored here, so the two warriors of a new player are the ones that join the enemies
  // in the crowd.
  test::ProgressWorld world({{Keys::kCompletedLevels, kThreeStageLevel}});
  Qor::StageManager& stages = *Qor::SceneServices::Find<Qor::StageManager>();
  int enemies = 0;
  for (const auto& item : stages.Stages()) enemies += item->Enemies().Count();
  qor::engine::NavSurface& surface = *stages.Surface();
  ASSERT_NE(surface.Crowd(), nullptr);
  EXPECT_EQ(surface.Crowd()->Capacity(), enemies + 2 * Qor::kArmyCap);
  // Every unit of the scene is in the crowd: enemies from the layout, the army from its start.
  EXPECT_EQ(surface.Crowd()->ActiveCount(), enemies + 2);
}

}  // namespace
