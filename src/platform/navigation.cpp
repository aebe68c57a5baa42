/*
 * Turns level triangles and blocking boxes into a Detour navigation mesh and answers path and
 * nearest-point queries on it. A bake checks its input, tries the store of earlier bakes, and
 * otherwise flattens the geometry, cuts it into a grid of tiles and runs Recast on each distinct
 * one. Tiles that match an earlier one up to a shift along the ground reuse its polygons. The
 * built tiles are then placed into one Detour mesh, which gets a query object once its tiles are
 * in. Queries snap their points onto that mesh first and share the search buffers kept beside it.
 */
#include "platform/navigation.h"

#include "platform/nav_query_deleter.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include <fmt/format.h>

#include "platform/nav_bake_store.h"

namespace qor::engine {

namespace {

// Polygon flag meaning "walkable"; the default query filter includes every flag, but Recast leaves
// flags at zero, which that filter would reject.
constexpr unsigned short kWalkFlag = 1;
// Size of the polygon buffer FindPath searches into. A route crossing more polygons is cut off
// before the goal polygon, so FindPath reports no path.
constexpr int kMaxPathPolys = 2048;
constexpr int kMaxPathCorners = 256;
// Search nodes a query may have in use. A search that runs out of them ends with a partial path,
// which FindPath turns into false.
constexpr int kMeshQueryNodes = 4096;

// Recast and Detour objects come from the libraries' own allocators, so each must go back through
// its matching free function and not through delete.
struct HeightfieldDeleter { void operator()(rcHeightfield* p) const { rcFreeHeightField(p); } };
struct CompactDeleter { void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); } };
struct ContourDeleter { void operator()(rcContourSet* p) const { rcFreeContourSet(p); } };
struct PolyMeshDeleter { void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); } };
struct DetailDeleter { void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); } };
struct DetourMeshDeleter { void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); } };

using PolyMeshPtr = std::unique_ptr<rcPolyMesh, PolyMeshDeleter>;
using DetailPtr = std::unique_ptr<rcPolyMeshDetail, DetailDeleter>;

// An axis-aligned box in world units, used for triangles, for blockers and for the whole geometry.
struct Bounds {
  float min[3];
  float max[3];
  // Height is left out because a tile is a column over the full height of the geometry. Boxes that
  // merely touch count as overlapping, so a triangle lying exactly on a tile's edge goes to the
  // tiles on both sides.
  bool OverlapsXZ(const float* bmin, const float* bmax) const {
    return min[0] <= bmax[0] && max[0] >= bmin[0] && min[2] <= bmax[2] && max[2] >= bmin[2];
  }
};

// Why a bake step stopped. The steps return it in an optional, where nullopt means the step went
// through.
struct BakeError {
  NavBakeOutcome outcome;
  std::string message;
};

std::optional<BakeError> CheckSettings(const NavBakeSettings& s) {
  auto bad = [](std::string text) { return BakeError{NavBakeOutcome::BadSettings, std::move(text)}; };
  // The tests are written as a negated "in range" so that NaN is refused too: NaN > 0 is false,
  // and its negation reports the error.
  if (!(s.cellSize > 0) || !(s.cellHeight > 0)) return bad("cell size and cell height must be > 0");
  if (!(s.agentRadius >= 0) || !(s.agentHeight > 0) || !(s.agentMaxClimb >= 0))
    return bad("agent radius and climb must be >= 0 and agent height > 0");
  if (!(s.agentMaxSlope >= 0 && s.agentMaxSlope < 90)) return bad("agent max slope must be in [0, 90)");
  // Detour polygons hold a fixed number of vertices, which sets the upper limit.
  if (s.vertsPerPoly < 3 || s.vertsPerPoly > DT_VERTS_PER_POLYGON)
    return bad(fmt::format("vertices per polygon must be in [3, {}]", DT_VERTS_PER_POLYGON));
  if (s.tileSize < 0) return bad("tile size must be >= 0 (0 bakes a single tile)");
  // The division relies on the cell height having been checked above. With the defaults, 1.8 / 0.2
  // gives 9 cells.
  if (s.agentHeight / s.cellHeight < 3) return bad("agent height must span at least 3 cell heights");
  // Recast takes 0 as "no sampling" but loops forever on it in this version.
  if (s.heightDetail && !(s.detailSampleDistance >= 0.9f)) return bad("detail sample distance must be >= 0.9");
  return std::nullopt;
}

// SourceMesh and GatherTile index the arrays without checks of their own, so this has to pass
// before either runs.
std::optional<BakeError> CheckGeometry(const NavGeometry& g) {
  if (g.Empty()) return BakeError{NavBakeOutcome::EmptyGeometry, "the geometry has no triangle"};
  if (g.triangles.size() % 3 != 0 || g.walkable.size() != g.triangles.size() / 3)
    return BakeError{NavBakeOutcome::BadGeometry,
                     fmt::format("{} indices and {} walkable marks: need 3 indices per mark",
                                 g.triangles.size(), g.walkable.size())};
  const int count = static_cast<int>(g.vertices.size());
  for (int index : g.triangles)
    if (index < 0 || index >= count)
      return BakeError{NavBakeOutcome::BadGeometry,
                       fmt::format("vertex index {} outside [0, {})", index, count)};
  return std::nullopt;
}

// Recast works in voxels; this keeps the conversions from world units in one place.
rcConfig MakeConfig(const NavBakeSettings& s) {
  // Zeroing leaves the grid size, the bounds and the border at 0. Bake fills in the size and
  // border, and BuildTile sets the bounds for its tile.
  rcConfig c;
  std::memset(&c, 0, sizeof(c));
  c.cs = s.cellSize;
  c.ch = s.cellHeight;
  c.walkableSlopeAngle = s.agentMaxSlope;
  // Height and radius round up and climb rounds down, so voxel rounding makes the agent more
  // demanding, never more able. With the defaults a height of 1.8 is 9 cells and a climb of 0.4 is
  // 2 cells.
  c.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
  c.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
  // The small subtraction keeps a ratio that should be whole from being pushed up a voxel by float
  // error: 2.0000002 stays 2 and does not become 3. The default 0.35 / 0.25 = 1.4 becomes 2
  // voxels, so the mesh keeps 0.5 m from edges.
  c.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize - 1e-4f));
  c.maxEdgeLen = static_cast<int>(s.edgeMaxLength / s.cellSize);
  c.maxSimplificationError = s.edgeMaxError;
  // The setting is a side length in voxels and Recast wants an area, hence the square: the default
  // 8 becomes 64 cells, and the merge size 20 becomes 400.
  c.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
  c.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
  c.maxVertsPerPoly = s.vertsPerPoly;
  c.detailSampleDist = s.cellSize * s.detailSampleDistance;
  c.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;
  return c;
}

// The geometry in the flat arrays Recast reads, with each triangle's area decided once.
struct SourceMesh {
  std::vector<float> verts;
  std::vector<int> tris;
  std::vector<unsigned char> areas;
  // One box per triangle, computed once, because GatherTile tests every triangle again for each
  // tile.
  std::vector<Bounds> triBounds;
  Bounds bounds;

  // Expects geometry that passed CheckGeometry: at least one triangle, indices in range and one
  // walkable mark per triangle.
  SourceMesh(const NavGeometry& g, float maxSlopeDegrees) {
    verts.reserve(g.vertices.size() * 3);
    for (Vec3 v : g.vertices) verts.insert(verts.end(), {v.x, v.y, v.z});
    tris = g.triangles;
    const int nt = g.TriangleCount();
    // Recast decides walkability from the slope; our mark can only take it away.
    areas.assign(nt, RC_NULL_AREA);
    rcContext ctx(false);
    rcMarkWalkableTriangles(&ctx, maxSlopeDegrees, verts.data(), static_cast<int>(g.vertices.size()),
                            tris.data(), nt, areas.data());
    triBounds.resize(nt);
    for (int t = 0; t < nt; ++t) {
      // An unmarked triangle stays in the geometry with a null area, so it is still voxelized and
      // can take headroom from the ground below it.
      if (!g.walkable[t]) areas[t] = RC_NULL_AREA;
      Bounds& b = triBounds[t];
      for (int axis = 0; axis < 3; ++axis) {
        b.min[axis] = b.max[axis] = verts[tris[t * 3] * 3 + axis];
        for (int k = 1; k < 3; ++k) {
          const float value = verts[tris[t * 3 + k] * 3 + axis];
          b.min[axis] = std::min(b.min[axis], value);
          b.max[axis] = std::max(b.max[axis], value);
        }
      }
    }
    // Starting from the first triangle's box, not from zero, keeps the origin out of the bounds
    // when the geometry lies away from it. Vertices that no triangle uses do not count.
    bounds = triBounds[0];
    for (const Bounds& b : triBounds)
      for (int axis = 0; axis < 3; ++axis) {
        bounds.min[axis] = std::min(bounds.min[axis], b.min[axis]);
        bounds.max[axis] = std::max(bounds.max[axis], b.max[axis]);
      }
  }
};

// One tile's share of the geometry, and a key that is equal for tiles whose geometry is the same
// once moved to a common origin, so the second one can reuse the first one's polygons.
struct TileInput {
  // Vertex indices into SourceMesh::verts, three per triangle. The vertices are not copied per
  // tile.
  std::vector<int> tris;
  std::vector<unsigned char> areas;
  // Points into the geometry's own blocker list, so the NavGeometry has to outlive this.
  std::vector<const NavBlocker*> blockers;
  std::vector<int64_t> key;
};

// Whole millimetres, so 0.25 becomes 250. Tile corners are float sums, and rounding absorbs their
// small errors, which would otherwise make repeated pieces compare as different.
int64_t Quantize(float metres) { return std::llround(static_cast<double>(metres) * 1000.0); }

// Collects what touches the given box, which the caller has already widened by the border. `out`
// is refilled from scratch on each call, so one object can serve the whole grid and keep its
// memory.
void GatherTile(const SourceMesh& src, const NavGeometry& g, const float* bmin, const float* bmax,
                TileInput& out) {
  out.tris.clear();
  out.areas.clear();
  out.blockers.clear();
  out.key.clear();
  const int nt = static_cast<int>(src.triBounds.size());
  for (int t = 0; t < nt; ++t) {
    if (!src.triBounds[t].OverlapsXZ(bmin, bmax)) continue;
    out.areas.push_back(src.areas[t]);
    // The area is part of the key, since two tiles of the same shape but with different walkable
    // ground must not share polygons.
    out.key.push_back(src.areas[t]);
    for (int k = 0; k < 3; ++k) {
      const int vi = src.tris[t * 3 + k];
      out.tris.push_back(vi);
      const float* v = &src.verts[vi * 3];
      // Only x and z are taken relative to the corner. A vertex at x = 21.5 in a box starting at
      // 20 and one at 41.5 in a box starting at 40 both give 1500. Height stays absolute because
      // reuse shifts tiles along the ground alone, so a copy on another level is built anew.
      out.key.insert(out.key.end(), {Quantize(v[0] - bmin[0]), Quantize(v[1]), Quantize(v[2] - bmin[2])});
    }
  }
  for (const NavBlocker& b : g.blockers) {
    const Bounds bb{{b.min.x, b.min.y, b.min.z}, {b.max.x, b.max.y, b.max.z}};
    if (!bb.OverlapsXZ(bmin, bmax)) continue;
    out.blockers.push_back(&b);
    // The -1 opens a blocker's record. A triangle's record opens with its area, which is an
    // unsigned char and so never negative, and the two kinds cannot be mistaken for each other.
    out.key.insert(out.key.end(), {-1, Quantize(b.min.x - bmin[0]), Quantize(b.min.y), Quantize(b.min.z - bmin[2]),
                                   Quantize(b.max.x - bmin[0]), Quantize(b.max.y), Quantize(b.max.z - bmin[2])});
  }
}

// Picks the bucket to look in and no more. Different keys may share a hash, so Bake compares the
// full keys before it reuses a tile.
uint64_t HashKey(const std::vector<int64_t>& key) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a over the words
  for (int64_t word : key) {
    h ^= static_cast<uint64_t>(word);
    h *= 1099511628211ull;
  }
  return h;
}

struct BuiltTile {
  PolyMeshPtr poly;
  DetailPtr detail;  // null without height detail
};

// Recast's pipeline for one tile: voxelize, filter, erode around obstacles, partition, trace
// contours, build polygons with their height detail.
std::optional<BakeError> BuildTile(const SourceMesh& src, const TileInput& in, const rcConfig& base,
                                   const NavBakeSettings& s, const float* tileMin, const float* tileMax,
                                   BuiltTile& out) {
  // Context with logging and timing switched off.
  rcContext ctx(false);
  rcConfig cfg = base;
  rcVcopy(cfg.bmin, tileMin);
  rcVcopy(cfg.bmax, tileMax);
  // The caller passes the tile without its border, and the bounds are widened here. The width and
  // height in `base` must already include the border on both sides, or the grid and the bounds
  // disagree.
  cfg.bmin[0] -= cfg.borderSize * cfg.cs;
  cfg.bmin[2] -= cfg.borderSize * cfg.cs;
  cfg.bmax[0] += cfg.borderSize * cfg.cs;
  cfg.bmax[2] += cfg.borderSize * cfg.cs;
  auto fail = [](const char* step) {
    return BakeError{NavBakeOutcome::BuildFailed, fmt::format("Recast failed to {} (out of memory?)", step)};
  };

  std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return fail("create the heightfield");
  // The whole vertex array is handed over, because the tile's triangles index into it and not into
  // a list of their own.
  const int nv = static_cast<int>(src.verts.size() / 3);
  if (!rcRasterizeTriangles(&ctx, src.verts.data(), nv, in.tris.data(), in.areas.data(),
                            static_cast<int>(in.areas.size()), *solid, cfg.walkableClimb))
    return fail("rasterize the triangles");
  // This filter can make low obstacles walkable again, so it runs before the two that take
  // walkability away for ledges and low ceilings.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  if (s.filterLedges) rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
    return fail("build the compact heightfield");
  // The compact heightfield holds its own copy of what is needed, so the larger voxel grid can be
  // released before the remaining steps allocate.
  solid.reset();
  // Blockers are cleared before erosion so that the agent radius is kept around them too. Their
  // bottom reaches a step below the box, to catch ground that sits just under it.
  for (const NavBlocker* b : in.blockers) {
    const float bmin[3] = {b->min.x, b->min.y - s.agentMaxClimb, b->min.z};
    const float bmax[3] = {b->max.x, b->max.y, b->max.z};
    rcMarkBoxArea(&ctx, bmin, bmax, RC_NULL_AREA, *chf);
  }
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail("erode the walkable area");

  bool partitioned = false;
  switch (s.partition) {
    case NavPartition::Watershed:
      // Watershed grows its regions from the distance field, which has to be built first; the
      // other two methods work without one.
      partitioned = rcBuildDistanceField(&ctx, *chf) &&
                    rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea);
      break;
    case NavPartition::Monotone:
      partitioned = rcBuildRegionsMonotone(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea);
      break;
    case NavPartition::Layers:
      partitioned = rcBuildLayerRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea);
      break;
  }
  if (!partitioned) return fail("partition the walkable area");

  std::unique_ptr<rcContourSet, ContourDeleter> contours(rcAllocContourSet());
  if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
    return fail("trace the contours");
  out.poly.reset(rcAllocPolyMesh());
  if (!out.poly || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *out.poly))
    return fail("build the polygons");
  // The height samples are read from the compact heightfield, so it must still be alive here.
  if (s.heightDetail) {
    out.detail.reset(rcAllocPolyMeshDetail());
    if (!out.detail ||
        !rcBuildPolyMeshDetail(&ctx, *out.poly, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *out.detail))
      return fail("build the height detail");
  }
  for (int i = 0; i < out.poly->npolys; ++i)
    out.poly->flags[i] = out.poly->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;
  return std::nullopt;
}

// Detour tile data for a built tile, moved by `offset` (zero unless the tile is a reused copy:
// polygon vertices are voxels from the tile's corner, detail vertices are world positions).
std::optional<BakeError> MakeTileData(const BuiltTile& tile, const NavBakeSettings& s, const float* offset,
                                      int tileX, int tileY, std::vector<float>& detailScratch,
                                      unsigned char** data, int* dataSize) {
  const rcPolyMesh& pm = *tile.poly;
  const rcPolyMeshDetail* dm = tile.detail.get();
  if (dm) {
    // The shift goes into a scratch copy because the built tile may be placed again with another
    // offset. Index i % 3 picks the axis, so value 4 is a height and gets offset[1].
    detailScratch.resize(static_cast<size_t>(dm->nverts) * 3);
    for (int i = 0; i < dm->nverts * 3; ++i) detailScratch[i] = dm->verts[i] + offset[i % 3];
  }

  dtNavMeshCreateParams p;
  std::memset(&p, 0, sizeof(p));
  p.verts = pm.verts;
  p.vertCount = pm.nverts;
  p.polys = pm.polys;
  p.polyAreas = pm.areas;
  p.polyFlags = pm.flags;
  p.polyCount = pm.npolys;
  p.nvp = pm.nvp;
  // Without detail Detour triangulates each polygon from its own corners.
  if (dm) {
    p.detailMeshes = dm->meshes;
    p.detailVerts = detailScratch.data();
    p.detailVertsCount = dm->nverts;
    p.detailTris = dm->tris;
    p.detailTriCount = dm->ntris;
  }
  // World units here, unlike the voxel counts in rcConfig.
  p.walkableHeight = s.agentHeight;
  p.walkableRadius = s.agentRadius;
  p.walkableClimb = s.agentMaxClimb;
  p.tileX = tileX;
  p.tileY = tileY;
  p.tileLayer = 0;
  for (int axis = 0; axis < 3; ++axis) {
    // Polygon vertices are voxel steps from this corner, so moving the corner moves all the
    // polygons without touching them.
    p.bmin[axis] = pm.bmin[axis] + offset[axis];
    p.bmax[axis] = pm.bmax[axis] + offset[axis];
  }
  p.cs = s.cellSize;
  p.ch = s.cellHeight;
  p.buildBvTree = true;
  // On success the caller owns the buffer, which comes from Detour's allocator. Detour refuses a
  // tile without polygons, which is why Bake leaves such tiles unplaced.
  if (!dtCreateNavMeshData(&p, data, dataSize))
    return BakeError{NavBakeOutcome::BuildFailed,
                     fmt::format("Detour refused tile ({}, {}) with {} vertices", tileX, tileY, pm.nverts)};
  return std::nullopt;
}

// One store for the process, created on first use. Bake holds a reference to it for its whole run,
// so replacing it meanwhile would change the store under that bake.
NavBakeStore& KeptBakes() {
  static NavBakeStore store;
  return store;
}

// The fewest bits that can number `count` things: 1 needs 0 bits, 5 needs 3, and 8 also needs 3.
int BitsFor(int count) {
  int bits = 0;
  while ((1 << bits) < count) ++bits;
  return bits;
}

}  // namespace

struct NavMesh::Impl {
  NavBakeSettings settings;
  std::unique_ptr<dtNavMesh, DetourMeshDeleter> mesh;
  // Keeps a plain pointer to the mesh, so the mesh has to stay where it is for as long as the
  // query is used. Being declared after it, the query is destroyed first.
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
  dtQueryFilter filter;
  // Scratch space so that a path query does not allocate its buffers each time. The const FindPath
  // writes here, so two calls on the same mesh must not overlap in time.
  mutable std::vector<dtPolyRef> path = std::vector<dtPolyRef>(kMaxPathPolys);
  mutable std::vector<float> corners = std::vector<float>(kMaxPathCorners * 3);

  // The polygon under `point`, and the closest point on it, if one lies within the extents.
  bool Locate(Vec3 point, const float* halfExtents, dtPolyRef* ref, float* nearest) const {
    const float p[3] = {point.x, point.y, point.z};
    *ref = 0;
    // Detour reports success even when no polygon lies within the extents and then leaves the
    // reference at 0, so both are tested.
    return dtStatusSucceed(query->findNearestPoly(p, halfExtents, &filter, ref, nearest)) && *ref != 0;
  }
};

// The special members are defined here because Impl is an incomplete type in the header, and
// unique_ptr needs the full type to destroy it.
NavMesh::NavMesh() = default;
NavMesh::~NavMesh() = default;
NavMesh::NavMesh(NavMesh&&) noexcept = default;
NavMesh& NavMesh::operator=(NavMesh&&) noexcept = default;
NavMesh::NavMesh(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Also false for a mesh that was moved from, since its Impl went with the move.
bool NavMesh::IsReady() const { return impl_ && impl_->mesh && impl_->query; }

const NavBakeSettings& NavMesh::Settings() const {
  static const NavBakeSettings kDefaults;
  return impl_ ? impl_->settings : kDefaults;
}

dtNavMesh* NavMesh::DetourMesh() const { return impl_ ? impl_->mesh.get() : nullptr; }

void NavMesh::KeepBakesIn(std::filesystem::path folder) { KeptBakes() = NavBakeStore(std::move(folder)); }

// The mesh of a stored bake, tile data as Detour made it, added in the order the bake added it;
// null when Detour refuses any of it.
std::unique_ptr<NavMesh::Impl> NavMesh::LoadStored(const StoredBake& stored, const NavBakeSettings& settings) {
  dtNavMeshParams params;
  // The parameters are stored as the raw bytes of Detour's struct, so a record of another size
  // cannot be read back.
  if (stored.meshParams.size() != sizeof params || stored.tiles.empty()) return nullptr;
  std::memcpy(&params, stored.meshParams.data(), sizeof params);
  auto impl = std::make_unique<Impl>();
  impl->settings = settings;
  impl->mesh.reset(dtAllocNavMesh());
  impl->query.reset(dtAllocNavMeshQuery());
  if (!impl->mesh || !impl->query || dtStatusFailed(impl->mesh->init(&params))) return nullptr;
  for (const std::string& tile : stored.tiles) {
    // Copied into Detour's own allocation because the mesh will free the buffer with dtFree, and
    // because adding a tile writes links into it.
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(tile.size()), DT_ALLOC_PERM));
    if (!data) return nullptr;
    std::memcpy(data, tile.data(), tile.size());
    if (dtStatusFailed(impl->mesh->addTile(data, static_cast<int>(tile.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
      // The mesh takes over the buffer only when the tile is accepted; after a refusal it is still
      // ours to free.
      dtFree(data);
      return nullptr;
    }
  }
  if (dtStatusFailed(impl->query->init(impl->mesh.get(), kMeshQueryNodes))) return nullptr;
  return impl;
}

NavBakeResult NavMesh::Bake(const NavGeometry& geometry, const NavBakeSettings& settings) {
  NavBakeResult result;
  // Moves the result out as it stands: counts gathered so far remain, and the mesh is still the
  // default one, so it is not ready.
  auto failWith = [&result](BakeError e) {
    result.outcome = e.outcome;
    result.message = std::move(e.message);
    return std::move(result);
  };
  if (auto e = CheckSettings(settings)) return failWith(std::move(*e));
  if (auto e = CheckGeometry(geometry)) return failWith(std::move(*e));

  const NavBakeStore& store = KeptBakes();
  // A record that is missing or that Detour refuses is no error; control falls through to a full
  // bake.
  if (store.Keeps())
    if (const std::optional<StoredBake> stored = store.Find(geometry, settings))
      if (std::unique_ptr<Impl> impl = LoadStored(*stored, settings)) {
        result.outcome = NavBakeOutcome::Baked;
        result.stats = stored->stats;
        // Set after the copy above, which would overwrite it with the stored value.
        result.stats.fromStore = true;
        result.mesh = NavMesh(std::move(impl));
        return result;
      }
  StoredBake keeping;

  const SourceMesh src(geometry, settings.agentMaxSlope);
  const rcConfig base = [&] {
    rcConfig c = MakeConfig(settings);
    // Tiles see a strip of their neighbours' ground. Without it, erosion would take every seam for
    // an outer edge and leave a gap there. With the default radius of 2 voxels the border is 5
    // voxels, or 1.25 m, a side. A single tile has no seams.
    c.borderSize = settings.tileSize > 0 ? c.walkableRadius + 3 : 0;
    return c;
  }();
  const float* gmin = src.bounds.min;
  const float* gmax = src.bounds.max;
  int gridW = 0, gridH = 0;
  rcCalcGridSize(gmin, gmax, settings.cellSize, &gridW, &gridH);
  // Geometry thinner than half a cell rounds to 0, which would be a division by zero below when
  // one tile covers everything.
  gridW = std::max(gridW, 1);
  gridH = std::max(gridH, 1);
  const int tileW = settings.tileSize > 0 ? settings.tileSize : gridW;
  const int tileH = settings.tileSize > 0 ? settings.tileSize : gridH;
  // Division rounded up: a grid 100 voxels wide with tiles of 48 needs 3 tiles, the last reaching
  // past the geometry. Without tiling this comes to 1.
  const int tilesX = (gridW + tileW - 1) / tileW;
  const int tilesZ = (gridH + tileH - 1) / tileH;
  const float tileWorldW = tileW * settings.cellSize;
  const float tileWorldH = tileH * settings.cellSize;

  struct PlacedTile {
    int built;  // index into `built`
    int x, z;
    // From the corner the tile was baked at to the corner where it is placed; zero for the place
    // it was baked.
    float offset[3];
  };
  std::vector<BuiltTile> built;
  std::vector<float> builtOrigin;  // x, z of each built tile's corner
  std::vector<PlacedTile> placed;
  // Maps a hash to indices into `built`. `keys` runs parallel to `built`, and `builtOrigin` holds
  // two floats per entry, so all three must grow together.
  std::unordered_map<uint64_t, std::vector<int>> byKey;
  std::vector<std::vector<int64_t>> keys;
  TileInput input;
  rcConfig tileCfg = base;
  // The border is added on both sides: 48 voxels with a border of 5 make a grid of 58.
  tileCfg.width = tileW + 2 * base.borderSize;
  tileCfg.height = tileH + 2 * base.borderSize;

  for (int tz = 0; tz < tilesZ; ++tz) {
    for (int tx = 0; tx < tilesX; ++tx) {
      const float tmin[3] = {gmin[0] + tx * tileWorldW, gmin[1], gmin[2] + tz * tileWorldH};
      const float tmax[3] = {tmin[0] + tileWorldW, gmax[1], tmin[2] + tileWorldH};
      const float border = base.borderSize * settings.cellSize;
      // Gathering uses the widened box, so the key covers the border as well. Two tiles that look
      // alike inside but have different neighbours get different polygons and must not match.
      const float emin[3] = {tmin[0] - border, tmin[1], tmin[2] - border};
      const float emax[3] = {tmax[0] + border, tmax[1], tmax[2] + border};
      GatherTile(src, geometry, emin, emax, input);
      // Blockers alone make no ground, so such a tile is neither built nor counted.
      if (input.tris.empty()) continue;

      const uint64_t hash = HashKey(input.key);
      int match = -1;
      // At most one candidate can match, because a key is added only when no equal one was there.
      for (int candidate : byKey[hash])
        if (keys[candidate] == input.key) match = candidate;
      if (match >= 0) {
        ++result.stats.tilesReused;
        // A tile that came out without polygons is still remembered, which saves baking its
        // repeats, but it is not placed.
        if (built[match].poly->npolys > 0)
          placed.push_back({match, tx, tz,
                            {tmin[0] - builtOrigin[match * 2], 0, tmin[2] - builtOrigin[match * 2 + 1]}});
        continue;
      }
      BuiltTile tile;
      if (auto e = BuildTile(src, input, tileCfg, settings, tmin, tmax, tile)) return failWith(std::move(*e));
      ++result.stats.tilesBuilt;
      const int index = static_cast<int>(built.size());
      const bool hasPolygons = tile.poly->npolys > 0;
      built.push_back(std::move(tile));
      builtOrigin.insert(builtOrigin.end(), {tmin[0], tmin[2]});
      keys.push_back(input.key);
      byKey[hash].push_back(index);
      if (hasPolygons) placed.push_back({index, tx, tz, {0, 0, 0}});
    }
  }
  if (placed.empty())
    return failWith({NavBakeOutcome::NothingWalkable,
                     "no walkable polygon: is any ground marked walkable and wider than the agent?"});

  // Every tile's polygons are numbered with the same number of bits, so the fullest tile decides.
  // A grid of 100 tiles takes 7 bits and 300 polygons take 9; together that is 16 of the 22
  // available.
  int maxPolys = 1;
  for (const BuiltTile& t : built) maxPolys = std::max(maxPolys, t.poly->npolys);
  const int tileBits = BitsFor(tilesX * tilesZ);
  const int polyBits = BitsFor(maxPolys);
  // Detour packs salt, tile and polygon into a 32-bit reference and wants 10 bits of salt.
  if (tileBits + polyBits > 22)
    return failWith({NavBakeOutcome::BuildFailed,
                     fmt::format("{} tiles of up to {} polygons do not fit a polygon reference; use "
                                 "fewer, larger tiles or a larger cell size",
                                 tilesX * tilesZ, maxPolys)});

  auto impl = std::make_unique<Impl>();
  impl->settings = settings;
  impl->mesh.reset(dtAllocNavMesh());
  impl->query.reset(dtAllocNavMeshQuery());
  if (!impl->mesh || !impl->query) return failWith({NavBakeOutcome::BuildFailed, "out of memory"});
  dtNavMeshParams params;
  std::memset(&params, 0, sizeof(params));
  // Detour finds the tile under a position from this origin and the tile size, so both must be the
  // ones the tile corners were computed from.
  rcVcopy(params.orig, gmin);
  params.tileWidth = tileWorldW;
  params.tileHeight = tileWorldH;
  params.maxTiles = 1 << tileBits;
  params.maxPolys = 1 << polyBits;
  if (dtStatusFailed(impl->mesh->init(&params)))
    return failWith({NavBakeOutcome::BuildFailed, "Detour refused the mesh parameters"});
  if (store.Keeps()) keeping.meshParams.assign(reinterpret_cast<const char*>(&params), sizeof params);

  std::vector<float> detailScratch;
  for (const PlacedTile& p : placed) {
    unsigned char* data = nullptr;
    int size = 0;
    if (auto e = MakeTileData(built[p.built], settings, p.offset, p.x, p.z, detailScratch, &data, &size))
      return failWith(std::move(*e));
    // Linking writes into the data, so it is kept as it was made.
    if (store.Keeps()) keeping.tiles.emplace_back(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
    // With this flag the mesh frees the data once it has accepted the tile. After a refusal it has
    // to be freed here.
    if (dtStatusFailed(impl->mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
      dtFree(data);
      return failWith({NavBakeOutcome::BuildFailed, fmt::format("Detour refused tile ({}, {})", p.x, p.z)});
    }
    // Counted per placement, so a reused tile adds its polygons each time it appears.
    result.stats.polygons += built[p.built].poly->npolys;
  }
  result.stats.tiles = static_cast<int>(placed.size());
  if (dtStatusFailed(impl->query->init(impl->mesh.get(), kMeshQueryNodes)))
    return failWith({NavBakeOutcome::BuildFailed, "Detour could not set up the mesh query"});

  // The outcome starts as BuildFailed and becomes Baked after the last step that can fail.
  result.outcome = NavBakeOutcome::Baked;
  result.mesh = NavMesh(std::move(impl));
  if (store.Keeps()) {
    keeping.stats = result.stats;
    // A record that cannot be written costs the next run its bake, nothing else.
    store.Keep(geometry, settings, keeping);
  }
  return result;
}

std::optional<Vec3> NavMesh::NearestPoint(Vec3 point, Vec3 searchHalfExtents) const {
  if (!IsReady()) return std::nullopt;
  const float extents[3] = {searchHalfExtents.x, searchHalfExtents.y, searchHalfExtents.z};
  dtPolyRef ref = 0;
  float nearest[3];
  if (!impl_->Locate(point, extents, &ref, nearest)) return std::nullopt;
  return Vec3{nearest[0], nearest[1], nearest[2]};
}

bool NavMesh::FindPath(Vec3 from, Vec3 to, std::vector<Vec3>* corners, float endTolerance) const {
  // Cleared before anything can fail, so a caller never finds corners of an earlier path after a
  // false result.
  if (corners) corners->clear();
  if (!IsReady()) return false;
  const NavBakeSettings& s = impl_->settings;
  // The mesh sits up to a cell or so off the ground it was made from; a step is the most an
  // agent's feet may be above or below it.
  const float vertical = std::max(s.agentMaxClimb, 2 * s.cellHeight);
  // The search box is wider than the tolerance, and onMesh then applies the exact limits. With the
  // defaults it reaches 0.35 m sideways and 1.8 m up and down, while 0.1 m and 0.4 m are accepted.
  const float extents[3] = {endTolerance + s.cellSize, s.agentHeight, endTolerance + s.cellSize};
  auto onMesh = [&](Vec3 point, dtPolyRef* ref, float* nearest) {
    if (!impl_->Locate(point, extents, ref, nearest)) return false;
    const float dx = nearest[0] - point.x, dz = nearest[2] - point.z;
    // Compares squares to avoid a root: 0.08 m off in x and 0.05 m in z give 0.0089, within 0.01.
    // The box alone would let a point through at its corners.
    return dx * dx + dz * dz <= endTolerance * endTolerance && std::fabs(nearest[1] - point.y) <= vertical;
  };
  dtPolyRef startRef = 0, endRef = 0;
  float start[3], end[3];
  if (!onMesh(from, &startRef, start) || !onMesh(to, &endRef, end)) return false;

  int count = 0;
  const dtStatus status =
      impl_->query->findPath(startRef, endRef, start, end, &impl_->filter, impl_->path.data(), &count, kMaxPathPolys);
  // A partial result ends at the polygon closest to the goal; that is not a way there.
  if (dtStatusFailed(status) || (status & DT_PARTIAL_RESULT) || count == 0 || impl_->path[count - 1] != endRef)
    return false;
  // A caller who only asks whether the way exists is spared the string pulling.
  if (!corners) return true;

  int cornerCount = 0;
  // Pulls the polygon corridor tight between the two snapped points, so the corners start and end
  // on the mesh and not exactly at `from` and `to`.
  if (dtStatusFailed(impl_->query->findStraightPath(start, end, impl_->path.data(), count, impl_->corners.data(),
                                                    nullptr, nullptr, &cornerCount, kMaxPathCorners)))
    return false;
  corners->reserve(cornerCount);
  for (int i = 0; i < cornerCount; ++i)
    corners->push_back({impl_->corners[i * 3], impl_->corners[i * 3 + 1], impl_->corners[i * 3 + 2]});
  return true;
}

}  // namespace qor::engine
