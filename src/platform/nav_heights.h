#pragma once
// The height of the mesh surface under a point, as the navigation query's getPolyHeight gives
// it, bit for bit, but cheaper on level polygons. The ground of a stage is flat, and on a polygon
// whose corners and detail points all stand at one height, every detail triangle and every edge
// interpolates that same height exactly, so only the point-in-polygon test is left to do. Other
// polygons (ramps, off-mesh links) go to the query.

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <vector>

namespace qor::engine {

class NavHeights {
 public:
  // Notes which polygons of the query's mesh are level. The mesh must not change afterwards.
  explicit NavHeights(const dtNavMeshQuery& query);

  // The query's getPolyHeight: the surface height of polygon `ref` under `pos` into `*height`, or
  // a failure (and `*height` untouched) when `pos` is not over it or `ref` is not a polygon.
  dtStatus Height(dtPolyRef ref, const float* pos, float* height) const;

  // Whether `pos` stands over ground polygon `ref` as the library's walks over the mesh test it
  // (point in polygon), with the query's height there into `*height`.
  bool Over(dtPolyRef ref, const float* pos, float* height) const;

  int LevelPolygons() const { return levelCount_; }

 private:
  const dtNavMeshQuery& query_;
  const dtNavMesh* mesh_ = nullptr;
  std::vector<int> tileBase_;  // per tile index, where its polygons start in level_
  // Per polygon, whether it is level; its height is then that of its first corner.
  std::vector<unsigned char> level_;
  int levelCount_ = 0;

  // The polygon's tile and record, and whether it is level; false for a ref that is none.
  bool Find(dtPolyRef ref, const dtMeshTile** tile, const dtPoly** poly, bool* level) const;
};

}  // namespace qor::engine
