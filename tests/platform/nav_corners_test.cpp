#include "platform/nav_corners.h"

#include <DetourNavMeshQuery.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/navigation.h"

namespace qor::engine {
namespace {

struct QueryDeleter { void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); } };

// A ground with a field of pillars, so that paths bend several times.
class NavCornersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NavGeometry g;
    g.AddQuad({0, 0, 0}, 40, 40);
    for (int i = 0; i < 12; ++i)
      g.AddBox({-15.0f + static_cast<float>(i % 4) * 9.0f + static_cast<float>(i / 4) * 2.0f, 1, -10.0f + static_cast<float>(i / 4) * 9.0f},
               {2.0f + static_cast<float>(i % 3), 2, 1.5f + static_cast<float>(i % 2) * 2}, false);
    baked = NavMesh::Bake(g);
    ASSERT_TRUE(baked.Ok()) << baked.message;
    query.reset(dtAllocNavMeshQuery());
    ASSERT_TRUE(dtStatusSucceed(query->init(baked.mesh.DetourMesh(), 4096)));
  }

  // The polygons from `from` to `to`, and both points on the mesh.
  std::vector<dtPolyRef> Path(Vec3 from, Vec3 to, float* start, float* end) {
    const float ext[3] = {2, 2, 2};
    const float a[3] = {from.x, from.y, from.z}, b[3] = {to.x, to.y, to.z};
    dtPolyRef startRef = 0, endRef = 0;
    query->findNearestPoly(a, ext, &filter, &startRef, start);
    query->findNearestPoly(b, ext, &filter, &endRef, end);
    std::vector<dtPolyRef> path(512);
    int count = 0;
    if (!startRef || !endRef || dtStatusFailed(query->findPath(startRef, endRef, start, end, &filter, path.data(), &count, 512)))
      count = 0;
    path.resize(static_cast<size_t>(count));
    return path;
  }

  // The library's straight path without its start point.
  std::vector<float> Straight(const float* start, const float* end, const std::vector<dtPolyRef>& path, std::vector<unsigned char>* flags) {
    std::vector<float> points(64 * 3);
    std::vector<unsigned char> f(64);
    std::vector<dtPolyRef> refs(64);
    int n = 0;
    query->findStraightPath(start, end, path.data(), static_cast<int>(path.size()), points.data(), f.data(), refs.data(), &n, 64);
    points.resize(static_cast<size_t>(n) * 3);
    f.resize(static_cast<size_t>(n));
    points.erase(points.begin(), points.begin() + 3);
    f.erase(f.begin());
    *flags = f;
    return points;
  }

  NavBakeResult baked;
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
  dtQueryFilter filter;
};

// Over paths short enough to lie in the window, the corners are the library's straight path,
// and the end is flagged; as the agent walks on, a step within a polygon looks nothing up and a
// step into the next polygon only the portals it had not seen.
TEST_F(NavCornersTest, CornersAreTheLibrarysStraightPathAndPortalsAreLookedUpOnlyWhenTheCorridorChanges) {
  uint32_t seed = 7;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  int compared = 0, bent = 0;
  for (int trial = 0; trial < 300; ++trial) {
    float start[3], end[3];
    const std::vector<dtPolyRef> path = Path({next() * 36 - 18, 0, next() * 36 - 18}, {next() * 36 - 18, 0, next() * 36 - 18}, start, end);
    if (path.empty() || path.size() > NavCorners::kWindow) continue;
    std::vector<unsigned char> flags;
    const std::vector<float> expected = Straight(start, end, path, &flags);
    NavCorners corners;
    ASSERT_TRUE(corners.Update(path.data(), static_cast<int>(path.size()), end, *query));
    float found[16 * 3];
    unsigned char foundFlags[16];
    const int n = corners.Find(start, found, foundFlags, 16);
    ASSERT_EQ(static_cast<size_t>(n) * 3, expected.size()) << "trial " << trial;
    for (int i = 0; i < n * 3; ++i) EXPECT_NEAR(found[i], expected[static_cast<size_t>(i)], 1e-4f) << "trial " << trial << " corner " << i / 3;
    EXPECT_TRUE(foundFlags[n - 1] & DT_STRAIGHTPATH_END);
    ++compared;
    bent += n > 1 ? 1 : 0;

    // The same corridor again: nothing is looked up.
    const int lookups = corners.PortalLookups();
    ASSERT_TRUE(corners.Update(path.data(), static_cast<int>(path.size()), end, *query));
    EXPECT_EQ(corners.PortalLookups(), lookups);
    // Into the next polygon: the portals already known are kept.
    if (path.size() >= 3) {
      ASSERT_TRUE(corners.Update(path.data() + 1, static_cast<int>(path.size()) - 1, end, *query));
      EXPECT_EQ(corners.PortalLookups(), lookups) << "the shortened corridor's portals were all known";
    }
  }
  EXPECT_GT(compared, 100);
  EXPECT_GT(bent, 30) << "enough paths bend round a pillar";
}

// A corridor longer than the window: only the window's portals are looked up, the corners lead
// the way the library's do, and the last of them is not taken for the end.
TEST_F(NavCornersTest, ALongCorridorIsFollowedThroughItsFirstPolygonsOnly) {
  // Across the field and back: one corridor through the polygon both legs share.
  float start[3], middle[3], middle2[3], end[3];
  std::vector<dtPolyRef> path = Path({-19, 0, -19}, {19, 0, 19}, start, middle);
  const std::vector<dtPolyRef> back = Path({19, 0, 19}, {-19, 0, 17}, middle2, end);
  ASSERT_FALSE(path.empty());
  ASSERT_FALSE(back.empty());
  ASSERT_EQ(path.back(), back.front());
  path.insert(path.end(), back.begin() + 1, back.end());
  ASSERT_GT(path.size(), static_cast<size_t>(NavCorners::kWindow));
  std::vector<unsigned char> flags;
  const std::vector<float> expected = Straight(start, end, path, &flags);
  NavCorners corners;
  ASSERT_TRUE(corners.Update(path.data(), static_cast<int>(path.size()), end, *query));
  EXPECT_EQ(corners.PortalLookups(), NavCorners::kWindow);  // the window's inner portals and the far one
  float found[4 * 3];
  unsigned char foundFlags[4];
  const int n = corners.Find(start, found, foundFlags, 4);
  ASSERT_GT(n, 0);
  EXPECT_FALSE(foundFlags[n - 1] & DT_STRAIGHTPATH_END);
  ASSERT_GT(n, 1) << "the path bends within the window";
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(found[i], expected[static_cast<size_t>(i)], 1e-4f) << "the first corner is the library's";
  // The end moving far away changes nothing the window holds.
  const float elsewhere[3] = {end[0] - 1, end[1], end[2]};
  ASSERT_TRUE(corners.Update(path.data(), static_cast<int>(path.size()), elsewhere, *query));
  EXPECT_EQ(corners.PortalLookups(), NavCorners::kWindow);
}

}  // namespace
}  // namespace qor::engine
