#include "platform/nav_heights.h"

#include <DetourNavMeshQuery.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/nav_query_deleter.h"
#include "platform/navigation.h"

namespace qor::engine {
namespace {

// Level ground, a ramp up from it and a level platform at the top, so the mesh has polygons of
// both kinds and the heights on the ramp are interpolated.
NavGeometry GroundRampAndPlatform() {
  NavGeometry g;
  g.AddQuad({-6, 0, 0}, 28, 20);
  g.AddQuad({20, 1.5f, 0}, 8, 20);
  const int base = static_cast<int>(g.vertices.size());
  g.vertices.insert(g.vertices.end(), {{8, 0, -10}, {8, 0, 10}, {16, 1.5f, 10}, {16, 1.5f, -10}});
  g.triangles.insert(g.triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  g.walkable.insert(g.walkable.end(), {1, 1});
  g.AddBox({-10, 1, 3}, {3, 2, 2}, false);
  return g;
}

// At points over every kind of polygon, on it and beside it (another polygon's ref), the height
// and the status are the query's, bit for bit, and Over says yes where the query finds a height.
TEST(NavHeightsTest, HeightsAreTheQuerysBitForBitOnLevelAndSlopedPolygons) {
  NavBakeResult baked = NavMesh::Bake(GroundRampAndPlatform());
  ASSERT_TRUE(baked.Ok()) << baked.message;
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query(dtAllocNavMeshQuery());
  ASSERT_TRUE(dtStatusSucceed(query->init(baked.mesh.DetourMesh(), 512)));
  const NavHeights heights(*query);
  EXPECT_GT(heights.LevelPolygons(), 0);
  const dtNavMesh& mesh = *baked.mesh.DetourMesh();
  int polygons = 0;
  for (int t = 0; t < mesh.getMaxTiles(); ++t)
    if (const dtMeshTile* tile = mesh.getTile(t); tile->header) polygons += tile->header->polyCount;
  EXPECT_LT(heights.LevelPolygons(), polygons) << "the ramp is not level";

  dtQueryFilter filter;
  const float extents[3] = {1, 2, 1};
  uint32_t seed = 11;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  int level = 0, sloped = 0, beside = 0;
  dtPolyRef previous = 0;
  for (int i = 0; i < 4000; ++i) {
    const float p[3] = {next() * 44 - 20, next() * 2, next() * 20 - 10};
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(query->findNearestPoly(p, extents, &filter, &ref, nearest)) || !ref) continue;
    // The nearest point itself, the raw point, and the point against the previous polygon.
    const struct { dtPolyRef ref; const float* at; } cases[] = {{ref, nearest}, {ref, p}, {previous, p}, {0, p}};
    for (const auto& c : cases) {
      float expected = -7.0f, found = -7.0f;
      const dtStatus want = query->getPolyHeight(c.ref, c.at, &expected);
      const dtStatus got = heights.Height(c.ref, c.at, &found);
      ASSERT_EQ(got, want) << "point " << i;
      ASSERT_EQ(std::memcmp(&found, &expected, sizeof found), 0) << "point " << i << ": " << found << " against " << expected;
      // Over tells the same, as a yes or no.
      float over = -7.0f;
      ASSERT_EQ(heights.Over(c.ref, c.at, &over), dtStatusSucceed(want)) << "point " << i;
      if (dtStatusSucceed(want)) {
        ASSERT_EQ(std::memcmp(&over, &expected, sizeof over), 0) << "point " << i;
      }
      if (c.ref == previous && dtStatusFailed(want)) ++beside;
    }
    if (nearest[0] < 7 || nearest[0] > 17) ++level;
    if (nearest[0] > 9 && nearest[0] < 15) ++sloped;
    previous = ref;
  }
  EXPECT_GT(level, 1500);
  EXPECT_GT(sloped, 400);
  EXPECT_GT(beside, 500) << "enough points off the polygon asked about";
}

}  // namespace
}  // namespace qor::engine
