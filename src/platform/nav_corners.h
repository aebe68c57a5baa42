#pragma once
// The next few corners of an agent's path, string-pulled through the portals between the first
// polygons of its corridor. The portals are looked up on the mesh only when the corridor's head
// changes (a portal already known is reused when the agent only stepped into the next polygon),
// and only over the first kWindow polygons: the corners an agent steers by are found within
// them, and a corridor hundreds of polygons long costs no more than a short one. Between those
// changes a step only runs the funnel over the cached portals from the agent's new position.
//
// Within the window the corners are those of the library's straight path; past it, the last
// corner is the middle of the window's far portal, without the end flag.

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

namespace qor::engine {

class NavCorners {
 public:
  static constexpr int kWindow = 16;  // polygons

  // Brings the portals up to date with the corridor `path` (`count` polygons) ending at
  // `target`. Returns false when the path is not on the mesh any more (a polygon gone), leaving
  // no corners.
  bool Update(const dtPolyRef* path, int count, const float* target, const dtNavMeshQuery& query);
  // Forgets the portals, so the next Update looks them all up.
  void Clear() { portalCount_ = 0; windowCount_ = 0; }

  // Up to `maxCorners` corners seen from `pos` (which stands in the corridor's first polygon),
  // nearest first; DT_STRAIGHTPATH_END marks the path's end. Corners within 1 cm of `pos` are
  // left out, as the library's corridor does.
  int Find(const float* pos, float* corners, unsigned char* flags, int maxCorners) const;

  // How many portals were looked up on the mesh so far, for telling that a step reused them.
  int PortalLookups() const { return lookups_; }

 private:
  bool Portal(const dtNavMesh& mesh, dtPolyRef from, dtPolyRef to, float* left, float* right);

  dtPolyRef window_[kWindow] = {};
  int windowCount_ = 0;
  // Portal i lies between window_[i] and window_[i + 1]; the last one is the end (or the middle
  // of the far portal), with left and right the same point.
  float left_[kWindow * 3] = {};
  float right_[kWindow * 3] = {};
  int portalCount_ = 0;
  float target_[3] = {};
  bool reachesEnd_ = false;
  int lookups_ = 0;
};

}  // namespace qor::engine
