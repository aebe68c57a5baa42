#include "platform/nav_crowd.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <vector>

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
// Arrival within a stopping distance of zero: the crowd slows agents down near the end of their
// path, so they would only creep towards the exact point.
constexpr float kArrivalSlack = 0.05f;  // metres
constexpr float kStretchSlack = 0.01f;  // metres between a stretched path's end and its target
constexpr int kQueryNodes = 512;

struct CrowdDeleter { void operator()(dtCrowd* p) const { dtFreeCrowd(p); } };
struct QueryDeleter { void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); } };

float Distance2D(const float* a, const float* b) { return dtVdist2D(a, b); }
Vec3 ToVec3(const float* p) { return {p[0], p[1], p[2]}; }

}  // namespace

struct NavCrowd::Impl {
  struct Slot {
    Vec3 destination;
    dtPolyRef destinationRef = 0;
    bool hasDestination = false;
    bool halted = true;          // holding still: never sent, stopped or arrived
    bool stretchPending = false; // destination moved while the path was still being searched
    float stoppingDistance = 0;  // metres
    double planTime = -1e9;      // crowd time of the last full plan, seconds
  };

  NavCrowdSettings settings;
  float agentHeight = 1.8f;
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
  std::vector<Slot> slots;
  double time = 0;  // seconds of updates so far
  int active = 0;
  int plans = 0;

  bool Valid(int id) { return crowd && id >= 0 && id < static_cast<int>(slots.size()) && crowd->getAgent(id)->active; }
  dtCrowdAgent& Agent(int id) { return *crowd->getEditableAgent(id); }
  const dtQueryFilter* Filter() const { return crowd->getFilter(0); }

  bool Locate(Vec3 p, dtPolyRef* ref, float* nearest) {
    const float pos[3] = {p.x, p.y, p.z};
    *ref = 0;
    return dtStatusSucceed(query->findNearestPoly(pos, crowd->getQueryHalfExtents(), Filter(), ref, nearest)) &&
           *ref != 0;
  }

  // Locate, trying first the polygon of the last destination: a destination that follows a
  // moving target is usually still on it, and the general search costs a fifth of an update.
  bool LocateFrom(dtPolyRef hint, Vec3 p, dtPolyRef* ref, float* nearest) {
    const float pos[3] = {p.x, p.y, p.z};
    float height = 0;
    if (hint && dtStatusSucceed(query->getPolyHeight(hint, pos, &height)) &&
        std::fabs(height - p.y) <= crowd->getQueryHalfExtents()[1]) {
      *ref = hint;
      dtVset(nearest, p.x, height, p.z);
      return true;
    }
    return Locate(p, ref, nearest);
  }

  // A still agent's steering is a zero velocity, which no sampling can improve on, so it goes
  // without the avoidance that is most of a walking agent's cost; others still avoid it and it is
  // still pushed aside.
  unsigned char UpdateFlags(bool still) const {
    unsigned char flags = DT_CROWD_ANTICIPATE_TURNS;
    if (!still) flags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    if (settings.separationWeight > 0) flags |= DT_CROWD_SEPARATION;
    if (settings.optimizeVisibility) flags |= DT_CROWD_OPTIMIZE_VIS;
    if (settings.optimizeTopology) flags |= DT_CROWD_OPTIMIZE_TOPO;
    return flags;
  }

  void SetStill(int id, bool still) {
    dtCrowdAgent& ag = Agent(id);
    const unsigned char flags = UpdateFlags(still);
    if (ag.params.updateFlags == flags) return;
    dtCrowdAgentParams params = ag.params;
    params.updateFlags = flags;
    crowd->updateAgentParameters(id, &params);
  }

  // Holding still is a zero velocity request rather than no request: with no request the
  // avoidance may still pick a sidestep for the agent, with a zero one it samples only zero.
  void Halt(int id) {
    static constexpr float kZero[3] = {0, 0, 0};
    crowd->resetMoveTarget(id);
    crowd->requestMoveVelocity(id, kZero);
    dtCrowdAgent& ag = Agent(id);
    dtVset(ag.vel, 0, 0, 0);
    dtVset(ag.nvel, 0, 0, 0);
    dtVset(ag.dvel, 0, 0, 0);
    ag.desiredSpeed = 0;
    SetStill(id, true);
    slots[id].halted = true;
    slots[id].stretchPending = false;
  }

  void Plan(int id) {
    Slot& slot = slots[id];
    const float pos[3] = {slot.destination.x, slot.destination.y, slot.destination.z};
    crowd->requestMoveTarget(id, slot.destinationRef, pos);
    SetStill(id, false);
    slot.planTime = time;
    slot.halted = false;
    slot.stretchPending = false;
    ++plans;
  }

  // Moves the end of the agent's current path to its destination along the mesh surface; false
  // when something on the way stops it short, and the path needs a new plan.
  bool Stretch(int id) {
    dtCrowdAgent& ag = Agent(id);
    const Vec3 d = slots[id].destination;
    const float pos[3] = {d.x, d.y, d.z};
    if (!ag.corridor.moveTargetPosition(pos, query.get(), Filter())) return false;
    const float* end = ag.corridor.getTarget();
    if (Distance2D(end, pos) > kStretchSlack) return false;
    // The crowd checks its path against these, and would re-plan towards the old ones.
    ag.targetRef = ag.corridor.getLastPoly();
    dtVcopy(ag.targetPos, end);
    return true;
  }

  // Metres along the steering corners to the end of the path; `complete` tells whether the
  // corners reach the end, else the figure is a lower bound.
  float Remaining(int id, bool* complete) {
    *complete = false;
    const Slot& slot = slots[id];
    if (!slot.hasDestination) return 0;
    const dtCrowdAgent& ag = Agent(id);
    const float dest[3] = {slot.destination.x, slot.destination.y, slot.destination.z};
    if (slot.halted || ag.targetState != DT_CROWDAGENT_TARGET_VALID) return Distance2D(ag.npos, dest);
    const float* end = ag.corridor.getTarget();
    if (ag.ncorners == 0) {
      *complete = true;
      return Distance2D(ag.npos, end);
    }
    float total = Distance2D(ag.npos, ag.cornerVerts);
    for (int i = 1; i < ag.ncorners; ++i) total += Distance2D(&ag.cornerVerts[(i - 1) * 3], &ag.cornerVerts[i * 3]);
    const float* last = &ag.cornerVerts[(ag.ncorners - 1) * 3];
    if (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)
      *complete = true;
    else
      total += Distance2D(last, end);
    return total;
  }

  void AfterUpdate() {
    for (int id = 0; id < static_cast<int>(slots.size()); ++id) {
      if (!crowd->getAgent(id)->active) continue;
      Slot& slot = slots[id];
      if (slot.halted) continue;
      const dtCrowdAgent& ag = Agent(id);
      if (ag.targetState != DT_CROWDAGENT_TARGET_VALID) continue;
      if (slot.stretchPending) {
        slot.stretchPending = false;
        if (!Stretch(id)) {
          Plan(id);
          continue;
        }
      }
      bool complete = false;
      const float left = Remaining(id, &complete);
      if (complete && left <= std::max(slot.stoppingDistance, kArrivalSlack)) Halt(id);
    }
  }
};

NavCrowd::NavCrowd(const NavMesh& mesh, int capacity, const NavCrowdSettings& settings)
    : impl_(std::make_unique<Impl>()) {
  impl_->settings = settings;
  dtNavMesh* nav = mesh.DetourMesh();
  if (!nav || capacity <= 0) return;
  impl_->agentHeight = mesh.Settings().agentHeight;
  impl_->crowd.reset(dtAllocCrowd());
  impl_->query.reset(dtAllocNavMeshQuery());
  if (!impl_->crowd || !impl_->query || !impl_->crowd->init(capacity, settings.maxAgentRadius, nav) ||
      dtStatusFailed(impl_->query->init(nav, kQueryNodes))) {
    impl_->crowd.reset();
    impl_->query.reset();
    return;
  }
  dtObstacleAvoidanceParams avoidance = *impl_->crowd->getObstacleAvoidanceParams(0);
  avoidance.adaptiveDivs = static_cast<unsigned char>(std::clamp(settings.avoidanceDivisions, 1, 32));
  avoidance.adaptiveRings = static_cast<unsigned char>(std::clamp(settings.avoidanceRings, 1, 4));
  avoidance.adaptiveDepth = static_cast<unsigned char>(std::clamp(settings.avoidanceDepth, 1, 8));
  impl_->crowd->setObstacleAvoidanceParams(0, &avoidance);
  impl_->slots.resize(impl_->crowd->getAgentCount());
}

NavCrowd::~NavCrowd() = default;

int NavCrowd::Capacity() const { return static_cast<int>(impl_->slots.size()); }
int NavCrowd::ActiveCount() const { return impl_->active; }
int NavCrowd::PathPlanCount() const { return impl_->plans; }

int NavCrowd::AddAgent(Vec3 pos, float radius, float speed) {
  Impl& m = *impl_;
  if (!m.crowd) return -1;
  dtPolyRef ref = 0;
  float nearest[3];
  if (!m.Locate(pos, &ref, nearest)) return -1;
  dtCrowdAgentParams params{};
  params.radius = radius;
  params.height = m.agentHeight;
  params.maxAcceleration = m.settings.acceleration;
  params.maxSpeed = speed;
  params.collisionQueryRange = radius * m.settings.collisionRangeScale;
  params.pathOptimizationRange = radius * 30.0f;
  params.separationWeight = m.settings.separationWeight;
  params.updateFlags = m.UpdateFlags(true);
  params.obstacleAvoidanceType = 0;
  params.queryFilterType = 0;
  const int id = m.crowd->addAgent(nearest, &params);
  if (id < 0) return -1;
  m.slots[id] = {};
  m.Halt(id);
  ++m.active;
  return id;
}

void NavCrowd::RemoveAgent(int id) {
  if (!impl_->Valid(id)) return;
  impl_->crowd->removeAgent(id);
  impl_->slots[id] = {};
  --impl_->active;
}

bool NavCrowd::IsActive(int id) const { return impl_->Valid(id); }

bool NavCrowd::SetDestination(int id, Vec3 target) {
  Impl& m = *impl_;
  if (!m.Valid(id)) return false;
  Impl::Slot& slot = m.slots[id];
  dtPolyRef ref = 0;
  float nearest[3];
  if (!m.LocateFrom(slot.destinationRef, target, &ref, nearest)) return false;
  const Vec3 previous = slot.destination;
  slot.destination = ToVec3(nearest);
  slot.destinationRef = ref;
  slot.hasDestination = true;
  const dtCrowdAgent& ag = m.Agent(id);
  if (slot.halted) {
    // An arrived agent given (about) the same destination stays where it is.
    if (Distance2D(ag.npos, nearest) > std::max(slot.stoppingDistance, kArrivalSlack)) m.Plan(id);
    return true;
  }
  const float prev[3] = {previous.x, previous.y, previous.z};
  if (m.time - slot.planTime <= kAdjustWindow && Distance2D(prev, nearest) <= kAdjustDistance) {
    switch (ag.targetState) {
      case DT_CROWDAGENT_TARGET_VALID:
        if (m.Stretch(id)) return true;
        break;
      case DT_CROWDAGENT_TARGET_REQUESTING:
        // Not searched yet: the new point simply replaces the old one.
        m.crowd->requestMoveTarget(id, ref, nearest);
        return true;
      case DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE:
      case DT_CROWDAGENT_TARGET_WAITING_FOR_PATH:
        slot.stretchPending = true;
        return true;
      default:
        break;
    }
    if (m.time - slot.planTime < kMinReplanInterval) return true;
  }
  m.Plan(id);
  return true;
}

void NavCrowd::Stop(int id) {
  if (!impl_->Valid(id)) return;
  impl_->Halt(id);
  impl_->slots[id].hasDestination = false;
}

void NavCrowd::SetStoppingDistance(int id, float metres) {
  if (impl_->Valid(id)) impl_->slots[id].stoppingDistance = std::max(0.0f, metres);
}

void NavCrowd::SetSpeed(int id, float metresPerSecond) {
  if (!impl_->Valid(id)) return;
  dtCrowdAgentParams params = impl_->Agent(id).params;
  params.maxSpeed = std::max(0.0f, metresPerSecond);
  impl_->crowd->updateAgentParameters(id, &params);
}

bool NavCrowd::Teleport(int id, Vec3 pos) {
  Impl& m = *impl_;
  if (!m.Valid(id)) return false;
  dtPolyRef ref = 0;
  float nearest[3];
  if (!m.Locate(pos, &ref, nearest)) return false;
  // The crowd has no teleport; this is what adding an agent sets up, without losing the slot.
  dtCrowdAgent& ag = m.Agent(id);
  ag.corridor.reset(ref, nearest);
  ag.boundary.reset();
  ag.partial = false;
  ag.topologyOptTime = 0;
  ag.targetReplanTime = 0;
  ag.nneis = 0;
  ag.ncorners = 0;
  dtVcopy(ag.npos, nearest);
  dtVset(ag.vel, 0, 0, 0);
  dtVset(ag.nvel, 0, 0, 0);
  dtVset(ag.dvel, 0, 0, 0);
  ag.desiredSpeed = 0;
  ag.state = DT_CROWDAGENT_STATE_WALKING;
  // The old path starts where the agent no longer is.
  if (m.slots[id].halted)
    m.Halt(id);
  else
    m.Plan(id);
  return true;
}

void NavCrowd::Update(float dt) {
  if (!impl_->crowd || !(dt > 0)) return;
  impl_->crowd->update(dt, nullptr);
  impl_->time += dt;
  impl_->AfterUpdate();
}

Vec3 NavCrowd::Position(int id) const {
  return impl_->Valid(id) ? ToVec3(impl_->Agent(id).npos) : Vec3{};
}

Vec3 NavCrowd::Velocity(int id) const {
  if (!impl_->Valid(id) || impl_->slots[id].halted) return {};
  return ToVec3(impl_->Agent(id).vel);
}

bool NavCrowd::HasDestination(int id) const { return impl_->Valid(id) && impl_->slots[id].hasDestination; }

bool NavCrowd::IsMoving(int id) const { return impl_->Valid(id) && !impl_->slots[id].halted; }

float NavCrowd::RemainingDistance(int id) const {
  if (!impl_->Valid(id)) return 0;
  bool complete = false;
  return impl_->Remaining(id, &complete);
}

}  // namespace qor::engine
