#include "platform/nav_crowd.h"

#include "platform/nav_corners.h"
#include "platform/nav_heights.h"
#include "platform/nav_query_deleter.h"
#include "platform/nav_velocity_sampler.h"

#include <DetourCommon.h>
#include <DetourLocalBoundary.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <deque>
#include <vector>

// The crowd steps its agents itself, on Detour's path corridor, local boundary and velocity
// sampling. Detour's own crowd keeps every agent in one large record and finds neighbours in a
// hashed grid whose look-up grows with how many agents stand in range; in a battle of a few
// hundred units that made the neighbour search and the cache misses over those records grow
// faster than the number of units. Here the data read about a neighbour sits together in a
// small record, and the nearest neighbours are found ring by ring in a dense grid, stopping as
// soon as no nearer one can be left, so the cost per agent stays flat as the crowd thickens.

namespace qor::engine {

namespace {

// A destination that moved less than this since the last one, within this long of the last
// full plan, is followed by stretching the current path; anything else is a new plan. The
// window also bounds how long a stretched path can drift from the best one.
constexpr double kAdjustWindow = 1.0;    // seconds
constexpr float kAdjustDistance = 1.0f;  // metres
// A destination the current path cannot be stretched to waits this long after the last plan
// before planning again, so an unreachable moving target does not plan every frame.
constexpr double kMinReplanInterval = 0.25;  // seconds
// Arrival within a stopping distance of zero: agents slow down near the end of their path, so
// they would only creep towards the exact point.
constexpr float kArrivalSlack = 0.05f;  // metres
constexpr float kStretchSlack = 0.01f;  // metres between a stretched path's end and its target
constexpr int kQueryNodes = 2048;       // enough for a path the length of the largest level
constexpr int kMaxPath = 256;           // polygons in an agent's corridor
constexpr int kMaxNeighbours = 6;       // nearest agents steered around and collided with
constexpr int kMaxCorners = 4;          // path corners looked ahead
constexpr int kMaxSegments = 8;         // wall segments steered around (the boundary's own cap)
static_assert(VelocitySampler::kMaxCircles >= kMaxNeighbours && VelocitySampler::kMaxSegments >= kMaxSegments);
// Path plans made in one update; the rest wait for the next, so a whole army sent at once
// spreads its planning over a few frames instead of stalling one.
constexpr int kPlansPerUpdate = 24;
// A path that stops short of its destination (the search ran out of room) is planned again
// once the agent nears its end.
constexpr int kPartialReplanPolys = 8;
constexpr int kCollisionIterations = 4;
constexpr float kCollisionResolveFactor = 0.7f;
// Passes beyond those, while some pair still sinks into another by more than this.
constexpr int kExtraCollisionIterations = 6;
constexpr float kSettledOverlap = 0.02f;  // metres
// How far a still agent may be pushed in one step, walkers passing through at a run.
constexpr float kPushReach = 0.3f;  // metres
// The visibility shortcut is a ray cast; every few updates is enough to straighten a path.
constexpr int kVisibilityEvery = 3;
// Over the last metres of a path to a point to stand on (no stopping distance) the push away
// from neighbours fades out, so an agent whose place is among others settles on it instead of
// being held off at arm's length. Agents that stop short of their goal (a fighter closing on its
// foe) keep their spacing to the end.
constexpr float kSeparationFade = 2.0f;  // metres
// An arrived agent pushed this far past its stopping distance (making way for a walker) walks
// back to where it was sent.
constexpr float kReturnDistance = 0.4f;  // metres
// Neighbours and walls count as on a collision course when the desired velocity brings the
// agent this close to them within the avoidance horizon; with none, no velocity is sampled.
constexpr float kCourseMargin = 0.1f;  // metres

Vec3 ToVec3(const float* p) { return {p[0], p[1], p[2]}; }

// What a neighbour's steering reads of an agent, kept apart from the bulky corridor and
// boundary so the neighbour searches and collision passes stay within a few cache lines.
struct Body {
  float pos[3] = {};
  float vel[3] = {};   // actual
  float dvel[3] = {};  // desired
  float radius = 0;
  float height = 0;
  bool active = false;
  bool sleeping = false;  // in the neighbour grid, but not stepped
};

struct Neighbour {
  int id;
  float distSqr;
};

}  // namespace

struct NavCrowd::Impl {
  enum class Plan : unsigned char { None, Queued, Ready, Failed };

  struct Agent {
    // Steering.
    float nvel[3] = {};   // chosen by the avoidance
    float disp[3] = {};   // collision push of this pass
    float speed = 0;      // the agent's top speed
    float desiredSpeed = 0;
    float queryRange = 0;       // neighbours and walls within this are steered around
    float optimizeRange = 0;    // how far ahead the visibility shortcut looks
    Neighbour neighbours[kMaxNeighbours];
    int neighbourCount = 0;
    float corners[kMaxCorners * 3] = {};
    unsigned char cornerFlags[kMaxCorners] = {};
    int cornerCount = 0;
    NavCorners cornerFinder;
    dtPathCorridor corridor;
    dtLocalBoundary boundary;
    bool boundaryDirty = true;
    // Where it is going.
    Vec3 destination;
    dtPolyRef destinationRef = 0;
    Vec3 target;                 // the point last asked for, before finding it on the mesh
    bool locatedOnHint = false;  // and it was found on the polygon of the destination before
    bool hasDestination = false;
    bool halted = true;    // holding still: never sent, stopped or arrived
    Plan plan = Plan::None;
    bool partial = false;  // the corridor ends short of the destination
    float stoppingDistance = 0;  // metres
    double planTime = -1e9;      // crowd time of the last full plan, seconds
  };

  NavCrowdSettings settings;
  float agentHeight = 1.8f;
  float halfExtents[3] = {2, 1.5f, 2};
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
  VelocitySampler avoidance;
  std::unique_ptr<NavHeights> heights;
  dtObstacleAvoidanceParams avoidanceParams{};
  dtQueryFilter filter;
  std::vector<Body> bodies;
  std::unique_ptr<Agent[]> agents;  // not movable: the corridor and boundary are not
  int capacity = 0;
  std::vector<int> freeIds;
  std::deque<int> planQueue;
  std::vector<int> activeIds;  // this update's active agents that are awake, in id order
  std::vector<int> gridIds;    // and those asleep too: every agent the neighbour grid holds
  double time = 0;             // seconds of updates so far
  float largestRadius = 0;     // of this update's agents
  int active = 0;
  int plans = 0;
  unsigned updates = 0;

  // The neighbour grid: agents binned by their centre, rebuilt every update.
  float cellSize = 1.0f;
  float gridMinX = 0, gridMinZ = 0;
  int gridW = 0, gridH = 0;
  std::vector<int> cellStart;  // gridW * gridH + 1 offsets into cellItems
  std::vector<int> cellItems;
  // Beside each item, where it stands on the ground plane (agents do not move while the grid is
  // searched): the search reads these in a row instead of each agent's body.
  std::vector<float> cellItemX, cellItemZ;
  std::vector<int> cellOf;     // per agent id, -1 when not in the grid
  std::vector<unsigned char> cellHasWalker;  // per cell

  bool Valid(int id) const { return id >= 0 && id < capacity && bodies[id].active; }

  bool Locate(Vec3 p, dtPolyRef* ref, float* nearest) const {
    const float pos[3] = {p.x, p.y, p.z};
    *ref = 0;
    return dtStatusSucceed(query->findNearestPoly(pos, halfExtents, &filter, ref, nearest)) && *ref != 0;
  }

  // Locate, trying first the polygon of the last destination: a destination that follows a
  // moving target is usually still on it, and the general search costs far more.
  // `onHint` tells whether the hint held it.
  bool LocateFrom(dtPolyRef hint, Vec3 p, dtPolyRef* ref, float* nearest, bool* onHint) const {
    const float pos[3] = {p.x, p.y, p.z};
    float height = 0;
    *onHint = false;
    if (hint && dtStatusSucceed(heights->Height(hint, pos, &height)) && std::fabs(height - p.y) <= halfExtents[1]) {
      *ref = hint;
      dtVset(nearest, p.x, height, p.z);
      *onHint = true;
      return true;
    }
    return Locate(p, ref, nearest);
  }

  // Holding still: the corridor shrinks to the polygon the agent stands on, and it moves only
  // when others push it aside.
  void Halt(int id) {
    Agent& a = agents[id];
    Body& b = bodies[id];
    a.corridor.reset(a.corridor.getFirstPoly(), b.pos);
    a.cornerCount = 0;
    a.partial = false;
    a.plan = Plan::None;
    dtVset(b.vel, 0, 0, 0);
    dtVset(b.dvel, 0, 0, 0);
    dtVset(a.nvel, 0, 0, 0);
    a.desiredSpeed = 0;
    a.halted = true;
  }

  void RequestPlan(int id) {
    Agent& a = agents[id];
    if (a.plan != Plan::Queued) planQueue.push_back(id);
    a.plan = Plan::Queued;
    a.planTime = time;
    a.halted = false;
    ++plans;
  }

  // Plans the queued paths, up to this update's share.
  void RunPlans() {
    dtPolyRef path[kMaxPath];
    for (int made = 0; made < kPlansPerUpdate && !planQueue.empty(); ++made) {
      const int id = planQueue.front();
      planQueue.pop_front();
      if (!Valid(id) || agents[id].plan != Plan::Queued) continue;
      Agent& a = agents[id];
      const Body& b = bodies[id];
      const float end[3] = {a.destination.x, a.destination.y, a.destination.z};
      int count = 0;
      const dtStatus status =
          query->findPath(a.corridor.getFirstPoly(), a.destinationRef, b.pos, end, &filter, path, &count, kMaxPath);
      if (dtStatusFailed(status) || count == 0) {
        a.plan = Plan::Failed;
        a.cornerCount = 0;
        continue;
      }
      float target[3];
      dtVcopy(target, end);
      a.partial = path[count - 1] != a.destinationRef;
      // A path that ends short heads for the nearest point of the polygon it reached.
      if (a.partial) query->closestPointOnPoly(path[count - 1], end, target, nullptr);
      a.corridor.setCorridor(target, path, count);
      a.boundaryDirty = true;
      a.plan = Plan::Ready;
    }
  }

  // Moves the end of the agent's current path to its destination along the mesh surface; false
  // when something on the way stops it short, and the path needs a new plan.
  bool Stretch(int id) {
    Agent& a = agents[id];
    const float pos[3] = {a.destination.x, a.destination.y, a.destination.z};
    // Within the path's last polygon (met nowhere before it): the library's walk would stop
    // there at once, and only the end point changes.
    const int count = a.corridor.getPathCount();
    const dtPolyRef* path = a.corridor.getPath();
    const dtPolyRef last = a.corridor.getLastPoly();
    float height = 0;
    if (count > 0 && dtVisfinite(a.corridor.getTarget()) && dtVisfinite(pos) && heights->Over(last, pos, &height) &&
        std::find(path, path + count - 1, last) == path + count - 1) {
      std::copy(path, path + count, movedPath);
      a.corridor.setCorridor(pos, movedPath, count);
      return true;
    }
    if (!a.corridor.moveTargetPosition(pos, query.get(), &filter)) return false;
    return dtVdist2D(a.corridor.getTarget(), pos) <= kStretchSlack;
  }

  // Metres along the steering corners to the end of the path; `complete` tells whether the
  // corners reach the end, else the figure is a lower bound.
  float Remaining(int id, bool* complete) const {
    *complete = false;
    const Agent& a = agents[id];
    if (!a.hasDestination) return 0;
    const float* pos = bodies[id].pos;
    const float dest[3] = {a.destination.x, a.destination.y, a.destination.z};
    if (a.halted || a.plan != Plan::Ready) return dtVdist2D(pos, dest);
    const float* end = a.corridor.getTarget();
    if (a.cornerCount == 0) {
      *complete = !a.partial;
      return dtVdist2D(pos, end);
    }
    float total = dtVdist2D(pos, a.corners);
    for (int i = 1; i < a.cornerCount; ++i) total += dtVdist2D(&a.corners[(i - 1) * 3], &a.corners[i * 3]);
    if (a.cornerFlags[a.cornerCount - 1] & DT_STRAIGHTPATH_END)
      *complete = !a.partial;
    else
      total += dtVdist2D(&a.corners[(a.cornerCount - 1) * 3], end);
    return total;
  }

  // The agents the neighbour searches can reach: the awake ones and the sleepers within the
  // longest search of an awake one. Sleepers elsewhere (the bodies and later stages of a level)
  // stay out of the grid, so it spans the fight, not the level. Its cells stay where a grid of
  // every agent would put them, so the searches meet their neighbours in the same order.
  void GatherGridIds() {
    float minX = FLT_MAX, minZ = FLT_MAX, maxX = -FLT_MAX, maxZ = -FLT_MAX;
    for (int id : activeIds) {
      minX = std::min(minX, bodies[id].pos[0]);
      maxX = std::max(maxX, bodies[id].pos[0]);
      minZ = std::min(minZ, bodies[id].pos[2]);
      maxZ = std::max(maxZ, bodies[id].pos[2]);
    }
    const float reach = std::max(largestRadius * settings.collisionRangeScale, 2 * largestRadius + kPushReach);
    boxMinX = minX - reach, boxMinZ = minZ - reach, boxMaxX = maxX + reach, boxMaxZ = maxZ + reach;
    reachedSleepers.clear();
    for (int id : sleeperIds) {
      const Body& b = bodies[id];
      minX = std::min(minX, b.pos[0]);
      maxX = std::max(maxX, b.pos[0]);
      minZ = std::min(minZ, b.pos[2]);
      maxZ = std::max(maxZ, b.pos[2]);
      if (b.pos[0] >= boxMinX && b.pos[0] <= boxMaxX && b.pos[2] >= boxMinZ && b.pos[2] <= boxMaxZ) reachedSleepers.push_back(id);
    }
    allMinX = minX, allMinZ = minZ, allMaxX = maxX, allMaxZ = maxZ;
    gridIds.resize(activeIds.size() + reachedSleepers.size());
    std::merge(activeIds.begin(), activeIds.end(), reachedSleepers.begin(), reachedSleepers.end(), gridIds.begin());
  }
  std::vector<int> sleeperIds, reachedSleepers;  // this update's sleepers, in id order; those within reach
  float boxMinX = 0, boxMinZ = 0, boxMaxX = 0, boxMaxZ = 0;  // where the searches can reach
  float allMinX = 0, allMinZ = 0, allMaxX = 0, allMaxZ = 0;  // where every agent stands

  void BuildGrid() {
    const float minX = allMinX, minZ = allMinZ, maxX = allMaxX, maxZ = allMaxZ;
    // Agents spread unusually far apart get coarser cells rather than a huge grid.
    constexpr float kMaxCells = 1 << 16;
    cellSize = std::max(settings.neighbourCellSize, 0.05f);
    while (((maxX - minX) / cellSize + 1) * ((maxZ - minZ) / cellSize + 1) > kMaxCells) cellSize *= 2;
    gridMinX = minX;
    gridMinZ = minZ;
    // Only the cells within reach are kept.
    gridOffX = static_cast<int>((std::max(boxMinX, minX) - minX) / cellSize);
    gridOffZ = static_cast<int>((std::max(boxMinZ, minZ) - minZ) / cellSize);
    gridW = static_cast<int>((std::min(boxMaxX, maxX) - minX) / cellSize) + 1 - gridOffX;
    gridH = static_cast<int>((std::min(boxMaxZ, maxZ) - minZ) / cellSize) + 1 - gridOffZ;
    cellStart.assign(static_cast<size_t>(gridW) * gridH + 1, 0);
    cellHasWalker.assign(static_cast<size_t>(gridW) * gridH, 0);
    for (int id : gridIds) {
      const int cell = CellIndex(bodies[id].pos);
      cellOf[id] = cell;
      if (Walking(id)) cellHasWalker[cell] = 1;
      ++cellStart[cell + 1];
    }
    for (size_t i = 1; i < cellStart.size(); ++i) cellStart[i] += cellStart[i - 1];
    cellItems.resize(gridIds.size());
    cellItemX.resize(gridIds.size());
    cellItemZ.resize(gridIds.size());
    std::vector<int>& fill = scratchFill;
    fill.assign(cellStart.begin(), cellStart.end() - 1);
    for (int id : gridIds) {
      const int k = fill[cellOf[id]]++;
      cellItems[k] = id;
      cellItemX[k] = bodies[id].pos[0];
      cellItemZ[k] = bodies[id].pos[2];
    }
  }
  int gridOffX = 0, gridOffZ = 0;  // the first kept cell, counted from the corner of every agent
  std::vector<int> scratchFill;

  // Whether a walker stands in the agent's cell or one next to it.
  bool WalkerNear(int id) const {
    const int cx = CellX(bodies[id].pos[0]), cz = CellZ(bodies[id].pos[2]);
    for (int z = std::max(cz - 1, 0); z <= std::min(cz + 1, gridH - 1); ++z)
      for (int x = std::max(cx - 1, 0); x <= std::min(cx + 1, gridW - 1); ++x)
        if (cellHasWalker[z * gridW + x]) return true;
    return false;
  }

  int CellX(float x) const { return std::clamp(static_cast<int>((x - gridMinX) / cellSize) - gridOffX, 0, gridW - 1); }
  int CellZ(float z) const { return std::clamp(static_cast<int>((z - gridMinZ) / cellSize) - gridOffZ, 0, gridH - 1); }
  int CellIndex(const float* p) const { return CellZ(p[2]) * gridW + CellX(p[0]); }

  // The nearest agents within `range`, nearest first, searched ring by ring around the agent's
  // cell: once the list is full and its farthest is nearer than anything the next ring could
  // hold, the search stops.
  void FindNeighbours(int id, float range) {
    Agent& a = agents[id];
    const Body& self = bodies[id];
    a.neighbourCount = 0;
    const int cx = CellX(self.pos[0]), cz = CellZ(self.pos[2]);
    const int rings = static_cast<int>(std::ceil(range / cellSize));
    float limit = range * range;  // the range, or the farthest kept once the list is full
    const float fx = self.pos[0] - (gridMinX + static_cast<float>(cx + gridOffX) * cellSize);
    const float fz = self.pos[2] - (gridMinZ + static_cast<float>(cz + gridOffZ) * cellSize);
    const float edge = std::max(0.0f, std::min({fx, cellSize - fx, fz, cellSize - fz}) - 1e-3f);
    // The cells of a row are side by side in the item list, so a run of them is one stretch of
    // items, met in the order cell by cell would meet them.
    auto visit = [&](int z, int xFrom, int xTo) {
      const int row = z * gridW;
      for (int k = cellStart[row + xFrom], end = cellStart[row + xTo + 1]; k < end; ++k) {
        const float dx = self.pos[0] - cellItemX[k], dz = self.pos[2] - cellItemZ[k];
        const float d = dx * dx + dz * dz;
        // Most are out of range; few of those in range stand on another floor (and the agent
        // itself is in range of itself).
        if (!(d <= limit)) continue;
        const int other = cellItems[k];
        const Body& b = bodies[other];
        if (other != id && std::fabs(self.pos[1] - b.pos[1]) < (self.height + b.height) * 0.5f) {
          Insert(a, other, d);
          if (a.neighbourCount == kMaxNeighbours) limit = a.neighbours[kMaxNeighbours - 1].distSqr;
        }
      }
    };
    for (int ring = 0; ring <= rings; ++ring) {
      const int x0 = cx - ring, x1 = cx + ring, z0 = cz - ring, z1 = cz + ring;
      const int xFrom = std::max(x0, 0), xTo = std::min(x1, gridW - 1);
      const int zFrom = std::max(z0, 0), zTo = std::min(z1, gridH - 1);
      for (int z = zFrom; z <= zTo; ++z) {
        if (z == z0 || z == z1) {
          visit(z, xFrom, xTo);
        } else {
          if (x0 >= 0) visit(z, x0, x0);
          if (x1 < gridW) visit(z, x1, x1);
        }
      }
      // Every cell past this ring is at least `ring` cells and the way to the edge of the
      // agent's own cell away (a hair less, for rounding).
      const float bound = static_cast<float>(ring) * cellSize + edge;
      if (a.neighbourCount == kMaxNeighbours && a.neighbours[kMaxNeighbours - 1].distSqr <= bound * bound) break;
      if (bound > range) break;  // nothing farther is in range
    }
  }

  // Keeps the list sorted, a later one of equal distance after the earlier: the farther ones
  // move up a place as the new one's place is looked for, the farthest dropping off a full list.
  static void Insert(Agent& a, int id, float distSqr) {
    int at = a.neighbourCount;
    if (at == kMaxNeighbours) {
      if (a.neighbours[kMaxNeighbours - 1].distSqr <= distSqr) return;
      --at;
    } else {
      ++a.neighbourCount;
    }
    for (; at > 0 && a.neighbours[at - 1].distSqr > distSqr; --at) a.neighbours[at] = a.neighbours[at - 1];
    a.neighbours[at] = {id, distSqr};
  }

  bool Walking(int id) const { return !agents[id].halted && agents[id].plan == Plan::Ready; }

  void FindCorners(int id) {
    Agent& a = agents[id];
    a.cornerCount = 0;
    if (a.cornerFinder.Update(a.corridor.getPath(), a.corridor.getPathCount(), a.corridor.getTarget(), *query))
      a.cornerCount = a.cornerFinder.Find(a.corridor.getPos(), a.corners, a.cornerFlags, kMaxCorners);
  }

  // Straight-line metres to the end of the path when the corners reach it, else a large number.
  float ToPathEnd(int id) const {
    const Agent& a = agents[id];
    if (a.cornerCount == 0 || !(a.cornerFlags[a.cornerCount - 1] & DT_STRAIGHTPATH_END)) return FLT_MAX;
    return dtVdist2D(bodies[id].pos, &a.corners[(a.cornerCount - 1) * 3]);
  }

  // Heads for the next corner, bending towards the one after so turns are taken early, and
  // slows down over the last two radii of the path.
  void Steer(int id) {
    Agent& a = agents[id];
    Body& b = bodies[id];
    dtVset(b.dvel, 0, 0, 0);
    a.desiredSpeed = 0;
    if (!Walking(id) || a.cornerCount == 0) return;
    const float* p0 = a.corners;
    const float* p1 = &a.corners[std::min(1, a.cornerCount - 1) * 3];
    float dir0[3], dir1[3];
    dtVsub(dir0, p0, b.pos);
    dtVsub(dir1, p1, b.pos);
    dir0[1] = dir1[1] = 0;
    const float len0 = dtVlen(dir0), len1 = dtVlen(dir1);
    if (len1 > 0.001f) dtVscale(dir1, dir1, 1.0f / len1);
    float dir[3] = {dir0[0] - dir1[0] * len0 * 0.5f, 0, dir0[2] - dir1[2] * len0 * 0.5f};
    const float dirLen = dtVlen(dir);
    if (dirLen < 1e-5f) return;
    dtVscale(dir, dir, 1.0f / dirLen);
    const float slowDown = b.radius * 2;
    float toGoal = slowDown;
    if (a.cornerFlags[a.cornerCount - 1] & DT_STRAIGHTPATH_END)
      toGoal = std::min(dtVdist2D(b.pos, &a.corners[(a.cornerCount - 1) * 3]), slowDown);
    a.desiredSpeed = a.speed;
    dtVscale(b.dvel, dir, a.speed * (toGoal / slowDown));
    if (settings.separationWeight > 0) Separate(id);
  }

  // Pushes the desired velocity away from close neighbours, keeping it within the top speed.
  void Separate(int id) {
    Agent& a = agents[id];
    Body& b = bodies[id];
    const float reach = a.queryRange;
    const float fade = a.stoppingDistance > kArrivalSlack ? 1.0f : std::min(1.0f, ToPathEnd(id) / kSeparationFade);
    if (fade <= 0) return;
    float disp[3] = {0, 0, 0};
    float weights = 0;
    for (int j = 0; j < a.neighbourCount; ++j) {
      const Body& n = bodies[a.neighbours[j].id];
      float diff[3];
      dtVsub(diff, b.pos, n.pos);
      diff[1] = 0;
      const float distSqr = dtVlenSqr(diff);
      if (distSqr < 1e-5f || distSqr > reach * reach) continue;
      const float dist = std::sqrt(distSqr);
      const float weight = fade * settings.separationWeight * (1.0f - (dist / reach) * (dist / reach));
      dtVmad(disp, disp, diff, weight / dist);
      weights += 1;
    }
    if (weights < 1e-4f) return;
    dtVmad(b.dvel, b.dvel, disp, 1.0f / weights);
    const float speed = dtVlen(b.dvel);
    if (speed > a.desiredSpeed && speed > 0) dtVscale(b.dvel, b.dvel, a.desiredSpeed / speed);
  }

  // Samples velocities around the desired one, scoring how soon each would meet a neighbour
  // or a wall.
  void Avoid(int id) {
    Agent& a = agents[id];
    const Body& b = bodies[id];
    if (!Walking(id) || a.desiredSpeed <= 0) {
      dtVcopy(a.nvel, b.dvel);
      return;
    }
    // Agents holding still make way for walkers (the collision pass pushes them aside), so a
    // walker does not steer around them: a block of arrived agents would otherwise wall off the
    // places behind it.
    bool onCourse = false;
    for (int j = 0; j < a.neighbourCount && !onCourse; ++j) {
      const int other = a.neighbours[j].id;
      if (Walking(other)) onCourse = MeetsCircle(b, bodies[other]);
    }
    int segments = 0;
    for (int j = 0; j < a.boundary.getSegmentCount(); ++j) {
      const float* s = a.boundary.getSegment(j);
      if (dtTriArea2D(b.pos, s, s + 3) < 0.0f) continue;  // facing away
      ++segments;
      onCourse = onCourse || MeetsSegment(b, s);
    }
    // Nothing ahead within the horizon: the desired velocity is the one the sampling would pick.
    if (!onCourse) {
      dtVcopy(a.nvel, b.dvel);
      return;
    }
    avoidance.Reset();
    for (int j = 0; j < a.neighbourCount; ++j) {
      const int other = a.neighbours[j].id;
      if (!Walking(other)) continue;
      const Body& n = bodies[other];
      avoidance.AddCircle(n.pos, n.radius, n.vel, n.dvel);
    }
    if (segments > 0)
      for (int j = 0; j < a.boundary.getSegmentCount(); ++j) {
        const float* s = a.boundary.getSegment(j);
        if (dtTriArea2D(b.pos, s, s + 3) < 0.0f) continue;
        avoidance.AddSegment(s, s + 3);
      }
    avoidance.Sample(b.pos, b.radius, a.desiredSpeed, b.vel, b.dvel, a.nvel, avoidanceParams);
  }

  // Whether `other` stands where `id` is going, within reach of its stopping distance.
  bool HeadsFor(int id, int other) const {
    const Agent& a = agents[id];
    const float dest[3] = {a.destination.x, a.destination.y, a.destination.z};
    const float meet = bodies[other].radius + bodies[id].radius + a.stoppingDistance;
    return a.hasDestination && dtVdist2DSqr(bodies[other].pos, dest) <= meet * meet;
  }

  // Whether keeping the desired velocity brings `b` within reach of `n` (moving on at its own
  // velocity) before the horizon.
  bool MeetsCircle(const Body& b, const Body& n) const {
    const float reach = b.radius + n.radius + kCourseMargin;
    const float dx = n.pos[0] - b.pos[0], dz = n.pos[2] - b.pos[2];
    const float c = dx * dx + dz * dz - reach * reach;
    if (c <= 0) return true;
    const float vx = b.dvel[0] - n.vel[0], vz = b.dvel[2] - n.vel[2];
    const float along = dx * vx + dz * vz;  // closing when positive
    if (along <= 0) return false;
    const float vv = vx * vx + vz * vz;
    if (along * along - vv * c < 0) return false;  // passes by
    // The earlier root of the quadratic, in the form that keeps its precision.
    const float t = c / (along + std::sqrt(along * along - vv * c));
    return t <= avoidanceParams.horizTime;
  }

  // Whether the desired velocity's sweep over the horizon comes within reach of a wall segment.
  bool MeetsSegment(const Body& b, const float* s) const {
    const float reach = b.radius + kCourseMargin;
    float end[3];
    dtVmad(end, b.pos, b.dvel, avoidanceParams.horizTime);
    float t;
    if (dtDistancePtSegSqr2D(b.pos, s, s + 3, t) <= reach * reach) return true;
    if (dtDistancePtSegSqr2D(end, s, s + 3, t) <= reach * reach) return true;
    if (dtDistancePtSegSqr2D(s, b.pos, end, t) <= reach * reach) return true;
    if (dtDistancePtSegSqr2D(s + 3, b.pos, end, t) <= reach * reach) return true;
    float sa, sb;
    return dtIntersectSegSeg2D(b.pos, end, s, s + 3, sa, sb) && sa >= 0 && sa <= 1 && sb >= 0 && sb <= 1;
  }

  // Overlapping agents push each other apart, each taking part of the overlap, over a few
  // passes.
  void ResolveCollisions() {
    // The passes beyond the usual ones only take the agents still sinking into another.
    std::vector<int>* ids = &activeIds;
    for (int pass = 0; pass < kCollisionIterations + kExtraCollisionIterations; ++pass) {
      // Still agents make way for walkers; one caught between walkers, or against a wall, cannot,
      // so the passes beyond the usual ones share every overlap, until none is left.
      const bool makeWay = pass < kCollisionIterations;
      std::vector<int>& unsettled = pass % 2 ? unsettledB : unsettledA;
      unsettled.clear();
      const unsigned previous = passStamp, stamp = ++passStamp;
      // Within the usual passes, an agent that did not move in the last one, among neighbours
      // that did not either, would work out that same nothing again.
      const bool reuse = pass > 0 && makeWay;
      for (int id : *ids) {
        Agent& a = agents[id];
        const Body& b = bodies[id];
        if (reuse && movedIn[id] != previous) {
          bool neighbourMoved = false;
          for (int j = 0; j < a.neighbourCount && !neighbourMoved; ++j) neighbourMoved = movedIn[a.neighbours[j].id] == previous;
          if (!neighbourMoved) {
            if (unsettledIn[id] == previous) {
              unsettledIn[id] = stamp;
              unsettled.push_back(id);
            }
            continue;  // its push stays zero
          }
        }
        dtVset(a.disp, 0, 0, 0);
        float weights = 0;
        for (int j = 0; j < a.neighbourCount; ++j) {
          const int other = a.neighbours[j].id;
          const Body& n = bodies[other];
          float diff[3];
          dtVsub(diff, b.pos, n.pos);
          diff[1] = 0;
          const float distSqr = dtVlenSqr(diff);
          const float reach = b.radius + n.radius;
          if (distSqr > reach * reach) continue;
          const float dist = std::sqrt(distSqr);
          if (reach - dist >= kSettledOverlap && (unsettled.empty() || unsettled.back() != id)) {
            unsettled.push_back(id);
            unsettledIn[id] = stamp;
          }
          float share = 0.5f;
          if (makeWay && Walking(id) != Walking(other)) {
            const bool walker = Walking(id);
            // Making way is for walkers passing by. One that came for this agent (a fighter and
            // the foe it chases, which walks on into it as long as they fight) is held off by
            // it instead: sharing that push would shove the still one along for as long as the
            // fight lasts, an archer away from where it shoots, a cheering unit off its spot.
            // A sleeper is not stepped and so cannot make way either: the walker takes the push.
            const bool makesWay = !HeadsFor(walker ? id : other, walker ? other : id) && !(walker ? n.sleeping : b.sleeping);
            if (walker == makesWay) continue;
            share = 1.0f;
          }
          float push;
          if (dist < 1e-4f) {
            // On top of each other: the pair picks opposite sides of the desired direction.
            if (id > other)
              dtVset(diff, -b.dvel[2], 0, b.dvel[0]);
            else
              dtVset(diff, b.dvel[2], 0, -b.dvel[0]);
            push = 0.01f;
          } else {
            push = (1.0f / dist) * ((reach - dist) * share) * kCollisionResolveFactor;
          }
          dtVmad(a.disp, a.disp, diff, push);
          weights += 1;
        }
        if (weights > 1e-4f && makeWay) dtVscale(a.disp, a.disp, 1.0f / weights);
      }
      if (pass >= kCollisionIterations && unsettled.empty()) break;
      for (int id : *ids) {
        Agent& a = agents[id];
        if (a.disp[0] == 0 && a.disp[2] == 0) continue;
        movedIn[id] = stamp;
        ClipToWalls(id, a.disp);
        dtVadd(bodies[id].pos, bodies[id].pos, a.disp);
      }
      if (pass + 1 >= kCollisionIterations) {
        if (unsettled.empty()) break;
        ids = &unsettled;
      }
    }
  }
  std::vector<int> unsettledA, unsettledB;
  // Per agent id, the collision pass it last moved in and the last one that found it unsettled.
  std::vector<unsigned> movedIn, unsettledIn;
  unsigned passStamp = 0;

  // Takes out of a push what would carry the agent across a wall of its local boundary (it
  // slides along the wall instead): the mesh would put it back afterwards, into whoever pushed
  // it, so the other one has to give way.
  void ClipToWalls(int id, float* disp) {
    Agent& a = agents[id];
    const float* pos = bodies[id].pos;
    if (a.boundary.getSegmentCount() == 0 || dtVdist2DSqr(pos, a.boundary.getCenter()) > a.queryRange * a.queryRange * 0.25f) return;
    float to[3];
    dtVadd(to, pos, disp);
    for (int j = 0; j < a.boundary.getSegmentCount(); ++j) {
      const float* w = a.boundary.getSegment(j);
      const float dx = w[3] - w[0], dz = w[5] - w[2];
      const float len = std::sqrt(dx * dx + dz * dz);
      if (len < 1e-4f) continue;
      // The unit normal towards the walkable side, the side the agent faces the wall from.
      float nx = -dz / len, nz = dx / len;
      const float probe[3] = {w[0] + nx, w[1], w[2] + nz};
      if (dtTriArea2D(probe, w, w + 3) < 0.0f) nx = -nx, nz = -nz;
      const float depth = (to[0] - w[0]) * nx + (to[2] - w[2]) * nz;  // negative past the wall
      if (depth >= 0) continue;
      const float along = ((to[0] - w[0]) * dx + (to[2] - w[2]) * dz) / (len * len);
      if (along < 0 || along > 1) continue;
      if ((pos[0] - w[0]) * nx + (pos[2] - w[2]) * nz < -0.05f) continue;  // already well past it: the mesh brings it back
      to[0] -= nx * depth;
      to[2] -= nz * depth;
    }
    dtVsub(disp, to, pos);
  }

  void Integrate(int id, float dt) {
    Agent& a = agents[id];
    Body& b = bodies[id];
    const float maxDelta = settings.acceleration * dt;
    float dv[3];
    dtVsub(dv, a.nvel, b.vel);
    const float ds = dtVlen(dv);
    if (ds > maxDelta) dtVscale(dv, dv, maxDelta / ds);
    dtVadd(b.vel, b.vel, dv);
    if (dtVlen(b.vel) > 1e-4f)
      dtVmad(b.pos, b.pos, b.vel, dt);
    else
      dtVset(b.vel, 0, 0, 0);
  }

  void Update(float dt) {
    RunPlans();
    activeIds.clear();
    sleeperIds.clear();
    largestRadius = 0;
    for (int id = 0; id < capacity; ++id)
      if (bodies[id].active) {
        (bodies[id].sleeping ? sleeperIds : activeIds).push_back(id);
        largestRadius = std::max(largestRadius, bodies[id].radius);
      }
    if (activeIds.empty() && sleeperIds.empty()) return;
    if (!activeIds.empty()) {
      GatherGridIds();
      BuildGrid();
    }

    for (int id : activeIds) {
      Agent& a = agents[id];
      Body& b = bodies[id];
      if (Walking(id)) {
        // Walls are gathered again once the agent has moved a quarter of its range.
        const float* centre = a.boundary.getCenter();
        if (a.boundaryDirty || dtVdist2DSqr(b.pos, centre) > (a.queryRange * 0.25f) * (a.queryRange * 0.25f)) {
          a.boundary.update(a.corridor.getFirstPoly(), b.pos, a.queryRange, query.get(), &filter);
          a.boundaryDirty = false;
        }
        FindNeighbours(id, a.queryRange);
        FindCorners(id);
        // A path of one polygon has no shortcut to take (the library's merge keeps it as it is).
        if (settings.optimizeVisibility && a.cornerCount > 0 && a.corridor.getPathCount() > 1 &&
            (updates + static_cast<unsigned>(id)) % kVisibilityEvery == 0) {
          const float* next = &a.corners[std::min(1, a.cornerCount - 1) * 3];
          a.corridor.optimizePathVisibility(next, a.optimizeRange, query.get(), &filter);
        }
        // A path cut short by the search is planned again as its end comes near.
        if (a.partial && a.corridor.getPathCount() < kPartialReplanPolys && time - a.planTime > kAdjustWindow)
          RequestPlan(id);
      } else {
        // Still agents only need the neighbours that can touch them, to be pushed aside: those
        // in reach now and, with a walker close by, those its push may bring into reach.
        FindNeighbours(id, b.radius + largestRadius + (WalkerNear(id) ? kPushReach : 0.0f));
      }
    }
    for (int id : activeIds) Steer(id);
    for (int id : activeIds) Avoid(id);
    for (int id : activeIds) Integrate(id, dt);
    ResolveCollisions();
    for (int id : activeIds) {
      Agent& a = agents[id];
      Body& b = bodies[id];
      // A still agent nobody pushed is where its corridor already is.
      const float* at = a.corridor.getPos();
      if (!Walking(id) && b.pos[0] == at[0] && b.pos[2] == at[2]) {
        b.pos[1] = at[1];
        continue;
      }
      MovePosition(a, b.pos);
      dtVcopy(b.pos, a.corridor.getPos());
      if (!Walking(id)) a.corridor.reset(a.corridor.getFirstPoly(), b.pos);
    }
    time += dt;
    ++updates;
    AfterUpdate();
  }

  // The corridor's movePosition, done here so the height is found through the level polygons:
  // the same position and path.
  void MovePosition(Agent& a, const float* to) {
    constexpr int kMaxVisited = 16;
    dtPolyRef visited[kMaxVisited];
    int visitedCount = 0;
    float result[3];
    const float* from = a.corridor.getPos();
    const dtPolyRef first = a.corridor.getFirstPoly();
    const int count = a.corridor.getPathCount();
    const dtPolyRef* path = a.corridor.getPath();
    float target[3];
    dtVcopy(target, a.corridor.getTarget());
    // Still within its first polygon (and that polygon not met again further on): the library's
    // walk would stop there at once and leave the path as it is.
    float height = 0;
    if (dtVisfinite(from) && dtVisfinite(to) && heights->Over(first, to, &height) && std::find(path + 1, path + count, first) == path + count) {
      std::copy(path, path + count, movedPath);
      const float at[3] = {to[0], height, to[2]};
      a.corridor.reset(first, at);
      a.corridor.setCorridor(target, movedPath, count);
      return;
    }
    if (dtStatusFailed(query->moveAlongSurface(a.corridor.getFirstPoly(), from, to, &filter, result, visited, &visitedCount, kMaxVisited)))
      return;
    std::copy(path, path + count, movedPath);
    const int merged = dtMergeCorridorStartMoved(movedPath, count, kMaxPath, visited, visitedCount);
    height = from[1];
    heights->Height(movedPath[0], result, &height);
    result[1] = height;
    a.corridor.reset(movedPath[0], result);
    a.corridor.setCorridor(target, movedPath, merged);
  }
  dtPolyRef movedPath[kMaxPath];

  void AfterUpdate() {
    for (int id : activeIds) {
      Agent& a = agents[id];
      if (a.halted) {
        // Pushed aside to make way: back to where it was sent.
        const float dest[3] = {a.destination.x, a.destination.y, a.destination.z};
        const float back = std::max(a.stoppingDistance, kArrivalSlack) + kReturnDistance;
        if (a.hasDestination && dtVdist2DSqr(bodies[id].pos, dest) > back * back) RequestPlan(id);
        continue;
      }
      if (!Walking(id)) continue;
      bool complete = false;
      const float left = Remaining(id, &complete);
      if (complete && left <= std::max(a.stoppingDistance, kArrivalSlack)) Halt(id);
    }
  }
};

NavCrowd::NavCrowd(const NavMesh& mesh, int capacity, const NavCrowdSettings& settings)
    : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.settings = settings;
  dtNavMesh* nav = mesh.DetourMesh();
  if (!nav || capacity <= 0) return;
  m.agentHeight = mesh.Settings().agentHeight;
  const float r = settings.maxAgentRadius;
  m.halfExtents[0] = r * 2;
  m.halfExtents[1] = r * 1.5f;
  m.halfExtents[2] = r * 2;
  m.query.reset(dtAllocNavMeshQuery());
  if (!m.query || dtStatusFailed(m.query->init(nav, kQueryNodes))) {
    m.query.reset();
    return;
  }
  m.heights = std::make_unique<NavHeights>(*m.query);
  // The sampling's weights are Detour's usual ones; the pattern is the setting's.
  m.avoidanceParams.velBias = 0.4f;
  m.avoidanceParams.weightDesVel = 2.0f;
  m.avoidanceParams.weightCurVel = 0.75f;
  m.avoidanceParams.weightSide = 0.75f;
  m.avoidanceParams.weightToi = 2.5f;
  m.avoidanceParams.horizTime = 2.5f;
  m.avoidanceParams.gridSize = 33;
  m.avoidanceParams.adaptiveDivs = static_cast<unsigned char>(std::clamp(settings.avoidanceDivisions, 1, 32));
  m.avoidanceParams.adaptiveRings = static_cast<unsigned char>(std::clamp(settings.avoidanceRings, 1, 4));
  m.avoidanceParams.adaptiveDepth = static_cast<unsigned char>(std::clamp(settings.avoidanceDepth, 1, 8));
  m.agents = std::make_unique<Impl::Agent[]>(capacity);
  for (int id = 0; id < capacity; ++id)
    if (!m.agents[id].corridor.init(kMaxPath)) {
      m.query.reset();
      m.agents.reset();
      return;
    }
  m.capacity = capacity;
  m.bodies.resize(capacity);
  m.cellOf.assign(capacity, -1);
  m.movedIn.assign(capacity, 0);
  m.unsettledIn.assign(capacity, 0);
  for (int id = capacity - 1; id >= 0; --id) m.freeIds.push_back(id);
}

NavCrowd::~NavCrowd() = default;

int NavCrowd::Capacity() const { return impl_->capacity; }
int NavCrowd::ActiveCount() const { return impl_->active; }
int NavCrowd::PathPlanCount() const { return impl_->plans; }

int NavCrowd::AddAgent(Vec3 pos, float radius, float speed) {
  Impl& m = *impl_;
  if (!m.query || m.freeIds.empty()) return -1;
  dtPolyRef ref = 0;
  float nearest[3];
  if (!m.Locate(pos, &ref, nearest)) return -1;
  const int id = m.freeIds.back();
  m.freeIds.pop_back();
  Impl::Agent& a = m.agents[id];
  Body& b = m.bodies[id];
  b = Body{};
  b.active = true;
  b.radius = radius;
  b.height = m.agentHeight;
  dtVcopy(b.pos, nearest);
  a.destination = {};
  a.destinationRef = 0;
  a.locatedOnHint = false;
  a.hasDestination = false;
  a.stoppingDistance = 0;
  a.planTime = -1e9;
  a.speed = std::max(0.0f, speed);
  a.queryRange = radius * m.settings.collisionRangeScale;
  a.optimizeRange = radius * 30.0f;
  a.neighbourCount = 0;
  a.corridor.reset(ref, nearest);
  a.boundary.reset();
  a.boundaryDirty = true;
  m.Halt(id);
  ++m.active;
  return id;
}

void NavCrowd::RemoveAgent(int id) {
  Impl& m = *impl_;
  if (!m.Valid(id)) return;
  m.bodies[id].active = false;
  m.agents[id].plan = Impl::Plan::None;
  m.agents[id].hasDestination = false;
  m.freeIds.push_back(id);
  --m.active;
}

bool NavCrowd::IsActive(int id) const { return impl_->Valid(id); }

void NavCrowd::SetSleeping(int id, bool sleeping) {
  if (impl_->Valid(id)) impl_->bodies[id].sleeping = sleeping;
}

bool NavCrowd::IsSleeping(int id) const { return impl_->Valid(id) && impl_->bodies[id].sleeping; }

bool NavCrowd::SetDestination(int id, Vec3 target) {
  Impl& m = *impl_;
  if (!m.Valid(id)) return false;
  Impl::Agent& a = m.agents[id];
  dtPolyRef ref = 0;
  float nearest[3];
  if (a.hasDestination && a.locatedOnHint && target == a.target) {
    // The same point as last time, found on the polygon it gave: it is found there again.
    ref = a.destinationRef;
    dtVset(nearest, a.destination.x, a.destination.y, a.destination.z);
  } else {
    bool onHint = false;
    if (!m.LocateFrom(a.destinationRef, target, &ref, nearest, &onHint)) return false;
    a.locatedOnHint = onHint && ref == a.destinationRef;
    a.target = target;
  }
  const Vec3 previous = a.destination;
  a.destination = ToVec3(nearest);
  a.destinationRef = ref;
  a.hasDestination = true;
  if (a.halted) {
    // An arrived agent given (about) the same destination stays where it is.
    if (dtVdist2D(m.bodies[id].pos, nearest) > std::max(a.stoppingDistance, kArrivalSlack)) m.RequestPlan(id);
    return true;
  }
  const float prev[3] = {previous.x, previous.y, previous.z};
  if (m.time - a.planTime <= kAdjustWindow && dtVdist2D(prev, nearest) <= kAdjustDistance) {
    // Not planned yet: the plan will take the new point.
    if (a.plan == Impl::Plan::Queued) return true;
    if (a.plan == Impl::Plan::Ready && !a.partial && m.Stretch(id)) return true;
    if (m.time - a.planTime < kMinReplanInterval) return true;
  }
  m.RequestPlan(id);
  return true;
}

void NavCrowd::Stop(int id) {
  if (!impl_->Valid(id)) return;
  impl_->Halt(id);
  impl_->agents[id].hasDestination = false;
}

void NavCrowd::SetStoppingDistance(int id, float metres) {
  if (impl_->Valid(id)) impl_->agents[id].stoppingDistance = std::max(0.0f, metres);
}

void NavCrowd::SetSpeed(int id, float metresPerSecond) {
  if (impl_->Valid(id)) impl_->agents[id].speed = std::max(0.0f, metresPerSecond);
}

bool NavCrowd::Teleport(int id, Vec3 pos) {
  Impl& m = *impl_;
  if (!m.Valid(id)) return false;
  dtPolyRef ref = 0;
  float nearest[3];
  if (!m.Locate(pos, &ref, nearest)) return false;
  Impl::Agent& a = m.agents[id];
  Body& b = m.bodies[id];
  dtVcopy(b.pos, nearest);
  a.corridor.reset(ref, nearest);
  a.boundary.reset();
  a.boundaryDirty = true;
  a.neighbourCount = 0;
  // The old path starts where the agent no longer is.
  const bool wasHalted = a.halted;
  m.Halt(id);
  if (!wasHalted) m.RequestPlan(id);
  return true;
}

void NavCrowd::Update(float dt) {
  if (!impl_->query || !(dt > 0)) return;
  impl_->Update(dt);
}

Vec3 NavCrowd::Position(int id) const { return impl_->Valid(id) ? ToVec3(impl_->bodies[id].pos) : Vec3{}; }

Vec3 NavCrowd::Velocity(int id) const {
  if (!impl_->Valid(id) || impl_->agents[id].halted) return {};
  return ToVec3(impl_->bodies[id].vel);
}

bool NavCrowd::HasDestination(int id) const { return impl_->Valid(id) && impl_->agents[id].hasDestination; }

bool NavCrowd::IsMoving(int id) const { return impl_->Valid(id) && !impl_->agents[id].halted; }

float NavCrowd::RemainingDistance(int id) const {
  if (!impl_->Valid(id)) return 0;
  bool complete = false;
  return impl_->Remaining(id, &complete);
}

}  // namespace qor::engine
