#include "platform/nav_corners.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cstring>

namespace qor::engine {

// The edge that `from` shares with its neighbour `to`, clamped to the shared part where the two
// lie on different tiles: the library's own portal look-up, which it keeps to itself.
bool NavCorners::Portal(const dtNavMesh& mesh, dtPolyRef from, dtPolyRef to, float* left, float* right) {
  ++lookups_;
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  if (dtStatusFailed(mesh.getTileAndPolyByRef(from, &tile, &poly))) return false;
  const dtLink* link = nullptr;
  for (unsigned int i = poly->firstLink; i != DT_NULL_LINK; i = tile->links[i].next)
    if (tile->links[i].ref == to) {
      link = &tile->links[i];
      break;
    }
  // The game's meshes have no off-mesh connections; a corridor through one is not followed.
  if (!link || poly->getType() != DT_POLYTYPE_GROUND) return false;
  const float* v0 = &tile->verts[poly->verts[link->edge] * 3];
  const float* v1 = &tile->verts[poly->verts[(link->edge + 1) % poly->vertCount] * 3];
  dtVcopy(left, v0);
  dtVcopy(right, v1);
  if (link->side != 0xff && (link->bmin != 0 || link->bmax != 255)) {
    constexpr float s = 1.0f / 255.0f;
    dtVlerp(left, v0, v1, link->bmin * s);
    dtVlerp(right, v0, v1, link->bmax * s);
  }
  return true;
}

bool NavCorners::Update(const dtPolyRef* path, int count, const float* target, const dtNavMeshQuery& query) {
  const dtNavMesh* mesh = query.getAttachedNavMesh();
  if (!mesh || count <= 0) {
    Clear();
    return false;
  }
  int w = std::min(count, kWindow);
  bool reaches = count <= kWindow;
  if (portalCount_ > 0 && w == windowCount_ && reaches == reachesEnd_ &&
      std::memcmp(window_, path, sizeof(dtPolyRef) * static_cast<size_t>(w)) == 0 &&
      (!reaches || std::memcmp(target_, target, sizeof(target_)) == 0))
    return true;

  // The portals between polygons the old window already held are kept: the agent usually only
  // stepped into the next polygon, or the end of the path moved.
  int keep = 0;
  if (portalCount_ > 0) {
    int shift = -1;
    for (int k = 0; k < windowCount_; ++k)
      if (window_[k] == path[0]) {
        shift = k;
        break;
      }
    if (shift >= 0) {
      while (keep + 1 < w && shift + keep + 1 < windowCount_ && window_[shift + keep + 1] == path[keep + 1]) ++keep;
      if (shift > 0 && keep > 0) {
        std::memmove(left_, &left_[shift * 3], sizeof(float) * 3 * static_cast<size_t>(keep));
        std::memmove(right_, &right_[shift * 3], sizeof(float) * 3 * static_cast<size_t>(keep));
      }
    }
  }
  std::memcpy(window_, path, sizeof(dtPolyRef) * static_cast<size_t>(w));
  dtVcopy(target_, target);

  float end[3];
  bool endFound = false;
  for (int i = keep; i + 1 < w; ++i)
    if (!Portal(*mesh, path[i], path[i + 1], &left_[i * 3], &right_[i * 3])) {
      // The rest of the corridor is not on the mesh any more: it ends at this polygon.
      w = i + 1;
      reaches = false;
      if (dtStatusFailed(query.closestPointOnPolyBoundary(path[i], target, end))) break;
      endFound = true;
      break;
    }
  if (!endFound) {
    float l[3], r[3];
    if (reaches || !Portal(*mesh, path[w - 1], path[w], l, r)) {
      endFound = dtStatusSucceed(query.closestPointOnPolyBoundary(path[w - 1], target, end));
    } else {
      dtVlerp(end, l, r, 0.5f);
      endFound = true;
    }
  }
  if (!endFound) {
    Clear();
    return false;
  }
  dtVcopy(&left_[(w - 1) * 3], end);
  dtVcopy(&right_[(w - 1) * 3], end);
  windowCount_ = w;
  portalCount_ = w;
  reachesEnd_ = reaches;
  return true;
}

int NavCorners::Find(const float* pos, float* corners, unsigned char* flags, int maxCorners) const {
  if (portalCount_ == 0 || maxCorners <= 0) return 0;
  const int last = portalCount_ - 1;
  int n = 0;
  // Appends a corner; true once the caller's room is full.
  auto emit = [&](const float* p, unsigned char flag) {
    if (n > 0 && dtVequal(&corners[(n - 1) * 3], p)) {
      flags[n - 1] = flag;
      return false;
    }
    if (n == 0 && dtVdist2DSqr(p, pos) <= 0.01f * 0.01f) return false;
    dtVcopy(&corners[n * 3], p);
    flags[n] = flag;
    return ++n >= maxCorners;
  };
  auto flagOf = [&](int index) -> unsigned char { return index == last && reachesEnd_ ? DT_STRAIGHTPATH_END : 0; };

  // The funnel of the library's straight path, over the cached portals.
  float apex[3], funnelLeft[3], funnelRight[3];
  dtVcopy(apex, pos);
  dtVcopy(funnelLeft, pos);
  dtVcopy(funnelRight, pos);
  int apexIndex = 0, leftIndex = 0, rightIndex = 0;
  for (int i = 0; i < portalCount_; ++i) {
    const float* left = &left_[i * 3];
    const float* right = &right_[i * 3];
    if (i == 0 && i < last) {
      float t;
      if (dtDistancePtSegSqr2D(apex, left, right, t) < 0.001f * 0.001f) continue;  // standing in the portal
    }
    if (dtTriArea2D(apex, funnelRight, right) <= 0.0f) {
      if (dtVequal(apex, funnelRight) || dtTriArea2D(apex, funnelLeft, right) > 0.0f) {
        dtVcopy(funnelRight, right);
        rightIndex = i;
      } else {
        // The right side crossed the left: the left point is a corner.
        dtVcopy(apex, funnelLeft);
        apexIndex = leftIndex;
        if (emit(apex, flagOf(apexIndex))) return n;
        dtVcopy(funnelLeft, apex);
        dtVcopy(funnelRight, apex);
        leftIndex = rightIndex = apexIndex;
        i = apexIndex;
        continue;
      }
    }
    if (dtTriArea2D(apex, funnelLeft, left) >= 0.0f) {
      if (dtVequal(apex, funnelLeft) || dtTriArea2D(apex, funnelRight, left) < 0.0f) {
        dtVcopy(funnelLeft, left);
        leftIndex = i;
      } else {
        dtVcopy(apex, funnelRight);
        apexIndex = rightIndex;
        if (emit(apex, flagOf(apexIndex))) return n;
        dtVcopy(funnelLeft, apex);
        dtVcopy(funnelRight, apex);
        leftIndex = rightIndex = apexIndex;
        i = apexIndex;
        continue;
      }
    }
  }
  emit(&left_[last * 3], flagOf(last));
  return n;
}

}  // namespace qor::engine
