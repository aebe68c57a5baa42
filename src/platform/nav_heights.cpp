/*
 * Sorts a mesh's polygons into level and uneven ones once, at construction, so that later height
 * queries can take a shortcut. The constructor runs IsLevel on the polygons of each loaded tile
 * and packs the marks into one array, with a start offset per tile index. Height and Over both
 * resolve a ref through Find; a level polygon then needs only the Inside test and its first
 * corner's y, while the rest go to the query.
 */
#include "platform/nav_heights.h"

#include <DetourCommon.h>

namespace qor::engine {

namespace {

// Whether every point the polygon's detail triangles are made of stands at one height.
bool IsLevel(const dtMeshTile& tile, int index) {
  const dtPoly& poly = tile.polys[index];
  if (poly.getType() != DT_POLYTYPE_GROUND || index >= tile.header->detailMeshCount || poly.vertCount == 0) return false;
  const dtPolyDetail& detail = tile.detailMeshes[index];
  // With no triangle the library's answer is not a height of the polygon's.
  if (detail.triCount == 0) return false;
  // Compared exactly, with no tolerance, because this one corner's y later stands in for the whole
  // surface.
  const float y = tile.verts[poly.verts[0] * 3 + 1];
  for (int i = 1; i < poly.vertCount; ++i)
    if (tile.verts[poly.verts[i] * 3 + 1] != y) return false;
  for (int i = 0; i < detail.vertCount; ++i)
    if (tile.detailVerts[(detail.vertBase + i) * 3 + 1] != y) return false;
  return true;
}

// The library's point-in-polygon test (dtPointInPolygon), the same sums in the same order, on
// the corners where the tile keeps them instead of a copy.
bool Inside(const dtMeshTile& tile, const dtPoly& poly, const float* p) {
  bool inside = false;
  for (int i = 0, j = poly.vertCount - 1; i < poly.vertCount; j = i++) {
    const float* vi = &tile.verts[poly.verts[i] * 3];
    const float* vj = &tile.verts[poly.verts[j] * 3];
    // The z comparisons differ only if the edge spans the point's z, so the division never meets a
    // zero. An edge from (0, 0) to (2, 4) in x, z crosses z = 1 at x = 0.5 and flips the result
    // for points left of that.
    if (((vi[2] > p[2]) != (vj[2] > p[2])) && (p[0] < (vj[0] - vi[0]) * (p[2] - vi[2]) / (vj[2] - vi[2]) + vi[0])) inside = !inside;
  }
  return inside;
}

}  // namespace

NavHeights::NavHeights(const dtNavMeshQuery& query) : query_(query), mesh_(query.getAttachedNavMesh()) {
  if (!mesh_) return;
  tileBase_.assign(static_cast<size_t>(mesh_->getMaxTiles()), -1);
  for (int t = 0; t < mesh_->getMaxTiles(); ++t) {
    const dtMeshTile* tile = mesh_->getTile(t);
    if (!tile || !tile->header) continue;
    // With tiles of 3 and 5 polygons the bases are 0 and 3; an empty slot keeps -1.
    tileBase_[t] = static_cast<int>(level_.size());
    for (int i = 0; i < tile->header->polyCount; ++i) {
      const bool level = IsLevel(*tile, i);
      level_.push_back(level ? 1 : 0);
      levelCount_ += level ? 1 : 0;
    }
  }
}

bool NavHeights::Find(dtPolyRef ref, const dtMeshTile** tile, const dtPoly** poly, bool* level) const {
  if (!mesh_ || dtStatusFailed(mesh_->getTileAndPolyByRef(ref, tile, poly))) return false;
  // The ref was validated above, so both decoded indices are in range.
  const unsigned t = mesh_->decodePolyIdTile(ref), ip = mesh_->decodePolyIdPoly(ref);
  *level = t < tileBase_.size() && tileBase_[t] >= 0 && level_[static_cast<size_t>(tileBase_[t]) + ip];
  return true;
}

dtStatus NavHeights::Height(dtPolyRef ref, const float* pos, float* height) const {
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  bool level = false;
  if (!Find(ref, &tile, &poly, &level)) return DT_FAILURE | DT_INVALID_PARAM;
  if (!level) return query_.getPolyHeight(ref, pos, height);
  if (!pos || !dtVisfinite2D(pos) || !Inside(*tile, *poly, pos)) return DT_FAILURE | DT_INVALID_PARAM;
  if (height) *height = tile->verts[poly->verts[0] * 3 + 1];
  return DT_SUCCESS;
}

bool NavHeights::Over(dtPolyRef ref, const float* pos, float* height) const {
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  bool level = false;
  // Off-mesh links are refused here, whereas Height passes them to the query.
  if (!Find(ref, &tile, &poly, &level) || poly->getType() != DT_POLYTYPE_GROUND || !dtVisfinite2D(pos) || !Inside(*tile, *poly, pos))
    return false;
  if (level) {
    *height = tile->verts[poly->verts[0] * 3 + 1];
    return true;
  }
  return dtStatusSucceed(query_.getPolyHeight(ref, pos, height));
}

}  // namespace qor::engine
