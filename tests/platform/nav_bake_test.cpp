/*
 * Bakes small hand-made levels and asks the meshes for paths and nearest points, to pin down what
 * counts as walkable: clearance from obstacles, platform tops, joined stages and separate islands.
 * Most tests build a NavGeometry from quads and boxes, bake it, then compare the answers with
 * distances that follow from the layout. One test bakes the same level whole and in tiles and
 * samples both on a grid. Another feeds in bad geometry and settings and checks the reported
 * outcome.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/nav_geometry.h"
#include "platform/navigation.h"

namespace qor::engine {
namespace {

// Adds up the legs starting at `from`, so the result is the same whether or not the corner list
// repeats the start. With no corners it is 0.
float PathLength(Vec3 from, const std::vector<Vec3>& corners) {
  float total = 0;
  Vec3 last = from;
  for (Vec3 c : corners) {
    total += (c - last).Length();
    last = c;
  }
  return total;
}

// A 20 x 20 m ground with a 4 x 4 m, 2 m tall block in the middle.
NavGeometry GroundWithBlock() {
  NavGeometry g;
  g.AddQuad({0, 0, 0}, 20, 20);
  g.AddBox({0, 1, 0}, {4, 2, 4}, false);
  return g;
}

NavMesh BakeOrFail(const NavGeometry& g, const NavBakeSettings& s = {}) {
  NavBakeResult r = NavMesh::Bake(g, s);
  EXPECT_TRUE(r.Ok()) << r.message;
  // The mesh is a member of a local, which a plain return would copy, so it is moved explicitly.
  return std::move(r.mesh);
}

TEST(NavBake, PathGoesAroundAnObstacleAndKeepsTheAgentRadiusFromIt) {
  const NavMesh mesh = BakeOrFail(GroundWithBlock());
  std::vector<Vec3> corners;
  const Vec3 from{0, 0, -7}, to{0, 0, 7};
  ASSERT_TRUE(mesh.FindPath(from, to, &corners));
  ASSERT_GE(corners.size(), 3u) << "a straight line would cross the block";
  // The straight line is 14 m. Even a path brushing the block's corners, from (0, -7) by (2, -2)
  // and (2, 2) to (0, 7), takes 5.39 + 4 + 5.39 = 14.77 m, so a shorter one must have cut through.
  EXPECT_GT(PathLength(from, corners), 14.5f);
  const float radius = mesh.Settings().agentRadius;
  for (Vec3 c : corners) {
    // A corner is too close only when it is inside the grown square on both axes: passing beside
    // the block has a small x or z, but not both. The 0.05 m allows for rounding to the grid.
    const bool insideClearance = std::fabs(c.x) < 2 + radius - 0.05f && std::fabs(c.z) < 2 + radius - 0.05f;
    EXPECT_FALSE(insideClearance) << "corner (" << c.x << ", " << c.z << ") touches the block";
  }
}

TEST(NavBake, ObstacleTopAndFootprintAreNotWalkableButAPlatformTopIs) {
  const NavMesh mesh = BakeOrFail(GroundWithBlock());
  // Nothing on top of the block, and nothing left of the ground under it.
  EXPECT_FALSE(mesh.NearestPoint({0, 2, 0}, {0.5f, 3, 0.5f}).has_value());
  EXPECT_FALSE(mesh.FindPath({0, 0, -7}, {0, 2, 0}));
  EXPECT_FALSE(mesh.FindPath({0, 0, -7}, {0, 0, 0}));

  NavGeometry platform;
  platform.AddQuad({0, 0, 0}, 20, 20);
  platform.AddBox({0, 1, 0}, {4, 2, 4}, true);
  const NavMesh withPlatform = BakeOrFail(platform);
  // Half a metre sideways stays well within the 4 m top, so the point found can't come from the
  // ground around it.
  const auto top = withPlatform.NearestPoint({0, 2, 0}, {0.5f, 3, 0.5f});
  ASSERT_TRUE(top.has_value());
  // The height tells the top from the ground below, with room for rounding to the bake's cells.
  EXPECT_NEAR(top->y, 2.0f, 0.3f);
  // Too tall to climb: an island, not a way up.
  EXPECT_FALSE(withPlatform.FindPath({0, 0, -7}, {0, 2, 0}));
}

// Two stage pieces end to end, as the level lays them out; the bake must join them.
NavGeometry TwoStages(float spacing) {
  NavGeometry piece;
  piece.AddQuad({0, 0, 0}, 40, spacing);
  piece.AddBox({-11, 0.8f, 1}, {2.4f, 1.6f, 2}, false);
  NavGeometry level;
  level.Append(piece, {0, 0, 0});
  level.Append(piece, {0, 0, spacing});
  return level;
}

TEST(NavBake, StagesLaidEndToEndAreOneWalkableArea) {
  const float spacing = 22.6f;
  const NavMesh mesh = BakeOrFail(TwoStages(spacing));
  std::vector<Vec3> corners;
  ASSERT_TRUE(mesh.FindPath({0, 0, -6}, {0, 0, spacing + 6}, &corners));
  // From z = -6 to 28.6 is 34.6 m, which is `spacing` + 12. A detour round a gap or a false wall
  // at the join would make it longer.
  EXPECT_NEAR(PathLength({0, 0, -6}, corners), spacing + 12, 0.5f) << "the way across the join is straight";
  // Across the join next to the side, where the copied obstacles are not in the way.
  EXPECT_TRUE(mesh.FindPath({15, 0, spacing * 0.5f - 1}, {15, 0, spacing * 0.5f + 1}));
}

TEST(NavBake, TiledBakeWithReusedTilesFindsTheSameWaysAsOneTile) {
  NavGeometry piece;
  piece.AddQuad({0, 0, 0}, 40, 22.6f);
  piece.AddBox({-9, 0.75f, -4}, {2, 1.5f, 2}, false);
  piece.AddBox({6, 1.0f, 3}, {3, 2, 1}, false);
  NavGeometry level;
  for (int i = 0; i < 4; ++i) level.Append(piece, {0, 0, i * 22.6f});

  NavBakeSettings whole;
  whole.cellSize = 0.226f;
  NavBakeSettings tiled = whole;
  // Tile size is counted in cells: 100 * 0.226 = 22.6 m. Each tile row thus sees the same piece of
  // the repeated level, which is what lets a baked tile be used again.
  tiled.tileSize = 100;  // one stage length per tile
  NavBakeResult wholeBake = NavMesh::Bake(level, whole);
  NavBakeResult tiledBake = NavMesh::Bake(level, tiled);
  ASSERT_TRUE(wholeBake.Ok()) << wholeBake.message;
  ASSERT_TRUE(tiledBake.Ok()) << tiledBake.message;
  EXPECT_GT(tiledBake.stats.tilesReused, 0);

  // The same ground is walkable in both, away from the outlines where the two may differ by
  // the contour simplification.
  const std::vector<NavBlocker>& blocks = level.blockers;
  auto nearOutline = [&](float x, float z) {
    // The four stages are centred at z = 0, 22.6, 45.2 and 67.8, so the ground runs from -11.3 to
    // 79.1 and is 20 m to either side.
    if (std::fabs(std::fabs(x) - 20) < 0.8f || std::fabs(z + 11.3f) < 0.8f || std::fabs(z - 79.1f) < 0.8f) return true;
    for (const NavBlocker& b : blocks) {
      // Distance from the point to the box along each axis, 0 when it is within the box's span.
      // For a box from x = -10 to -8, a point at x = -7.5 gives dx = 0.5; level with it in z, it
      // is 0.5 m away and skipped.
      const float dx = std::max({b.min.x - x, x - b.max.x, 0.0f}), dz = std::max({b.min.z - z, z - b.max.z, 0.0f});
      if (std::sqrt(dx * dx + dz * dz) < 0.35f + 0.6f) return true;
    }
    return false;
  };
  int sampled = 0, walkable = 0;
  for (float z = -11.0f; z < 79.0f; z += 0.7f) {
    for (float x = -19.8f; x < 20.0f; x += 0.7f) {
      if (nearOutline(x, z)) continue;
      ++sampled;
      const Vec3 p{x, 0, z};
      // The start is on open ground, clear of both rows of blocks. No corner list is passed, since
      // only the yes or no counts.
      const bool inWhole = wholeBake.mesh.FindPath({15, 0, -8}, p, nullptr, 0.05f);
      const bool inTiled = tiledBake.mesh.FindPath({15, 0, -8}, p, nullptr, 0.05f);
      ASSERT_EQ(inWhole, inTiled) << "at (" << x << ", " << z << ")";
      walkable += inWhole ? 1 : 0;
    }
  }
  // Two bakes that refuse every point would agree as well, so most of the samples must be
  // reachable for the comparison to mean anything.
  EXPECT_GT(walkable, sampled * 9 / 10);
  for (const NavBlocker& b : blocks) {
    const Vec3 centre = (b.min + b.max) * 0.5f;
    EXPECT_FALSE(wholeBake.mesh.FindPath({15, 0, -8}, {centre.x, 0, centre.z}, nullptr, 0.3f));
    EXPECT_FALSE(tiledBake.mesh.FindPath({15, 0, -8}, {centre.x, 0, centre.z}, nullptr, 0.3f));
  }
  // The block's footprint is no way in either bake.
  EXPECT_FALSE(tiledBake.mesh.FindPath({0, 0, -8}, {-9, 0, 22.6f - 4}));
}

struct FailedBake {
  const char* name;
  NavGeometry geometry;
  NavBakeSettings settings;
  NavBakeOutcome outcome;
};

// Each bad geometry is a changed copy of the sound ground, so one fault at a time decides the
// outcome.
std::vector<FailedBake> FailedBakes() {
  std::vector<FailedBake> cases;
  NavGeometry ground;
  ground.AddQuad({0, 0, 0}, 10, 10);
  cases.push_back({"empty", {}, {}, NavBakeOutcome::EmptyGeometry});
  NavGeometry badIndex = ground;
  badIndex.triangles[4] = 99;
  cases.push_back({"index out of range", badIndex, {}, NavBakeOutcome::BadGeometry});
  NavGeometry negativeIndex = ground;
  // A check against the upper bound alone would let this one through.
  negativeIndex.triangles[0] = -1;
  cases.push_back({"negative index", negativeIndex, {}, NavBakeOutcome::BadGeometry});
  NavGeometry missingMark = ground;
  missingMark.walkable.pop_back();
  cases.push_back({"marks do not match triangles", missingMark, {}, NavBakeOutcome::BadGeometry});
  NavBakeSettings zeroCell;
  zeroCell.cellSize = 0;
  cases.push_back({"zero cell size", ground, zeroCell, NavBakeOutcome::BadSettings});
  NavBakeSettings nanRadius;
  // Comparisons with NaN are false, so a test such as "less than zero" would not catch it.
  nanRadius.agentRadius = std::nanf("");
  cases.push_back({"radius not a number", ground, nanRadius, NavBakeOutcome::BadSettings});
  NavBakeSettings tooManyVerts;
  // Detour polygons hold at most 6 vertices.
  tooManyVerts.vertsPerPoly = 12;
  cases.push_back({"vertices per polygon", ground, tooManyVerts, NavBakeOutcome::BadSettings});
  NavGeometry onlyObstacle;
  // It has triangles, so it is not empty geometry; it just offers no surface to walk on.
  onlyObstacle.AddBox({0, 1, 0}, {4, 2, 4}, false);
  cases.push_back({"only an obstacle", onlyObstacle, {}, NavBakeOutcome::NothingWalkable});
  NavGeometry narrow;
  // The clearance is taken from both edges, which leaves nothing of a 0.4 m strip.
  narrow.AddQuad({0, 0, 0}, 0.4f, 10);
  cases.push_back({"narrower than the agent", narrow, {}, NavBakeOutcome::NothingWalkable});
  return cases;
}

TEST(NavBake, FailedBakesSayWhyAndGiveNoMesh) {
  for (const FailedBake& c : FailedBakes()) {
    SCOPED_TRACE(c.name);
    NavBakeResult r = NavMesh::Bake(c.geometry, c.settings);
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_FALSE(r.message.empty());
    EXPECT_FALSE(r.mesh.IsReady());
    // A mesh that was never built must still answer queries, with no path and no point.
    EXPECT_FALSE(r.mesh.FindPath({0, 0, 0}, {1, 0, 1}));
    EXPECT_FALSE(r.mesh.NearestPoint({0, 0, 0}).has_value());
  }
}

TEST(NavBake, FindPathRefusesEndsOffTheMeshAndPartialPaths) {
  NavGeometry islands;
  islands.AddQuad({0, 0, 0}, 10, 10);
  // The first island ends at z = 5 and this one starts at 25. The goal at z = 15 used below is 10
  // m from both.
  islands.AddQuad({0, 0, 30}, 10, 10);
  const NavMesh mesh = BakeOrFail(islands);
  EXPECT_TRUE(mesh.FindPath({0, 0, -2}, {0, 0, 2}));
  EXPECT_FALSE(mesh.FindPath({0, 0, 0}, {0, 0, 30})) << "no way between islands";
  EXPECT_FALSE(mesh.FindPath({0, 0, 0}, {0, 0, 15})) << "the goal is off the mesh";
  EXPECT_FALSE(mesh.FindPath({0, 0, 0}, {0, 3, 2})) << "the goal floats above the ground";
}

}  // namespace
}  // namespace qor::engine
