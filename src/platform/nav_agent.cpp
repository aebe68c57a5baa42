#include "platform/nav_agent.h"

#include <algorithm>
#include <chrono>

#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace qor::engine {
namespace {
NavSurface* g_surface = nullptr;

// Meshes baked lately, most recent first. A few are enough for a retry after a defeat and for
// going back and forth between menus, and the memory stays bounded.
class RecentBakes {
 public:
  std::shared_ptr<const NavMesh> Find(const NavGeometry& geometry, const NavBakeSettings& settings) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->settings == settings && it->geometry == geometry) {
        std::rotate(entries_.begin(), it, it + 1);
        return entries_.front().mesh;
      }
    return nullptr;
  }
  void Add(NavGeometry geometry, const NavBakeSettings& settings, std::shared_ptr<const NavMesh> mesh) {
    entries_.insert(entries_.begin(), Entry{std::move(geometry), settings, std::move(mesh)});
    if (entries_.size() > kKept) entries_.pop_back();
  }
  void Clear() { entries_.clear(); }

 private:
  static constexpr size_t kKept = 4;
  struct Entry {
    NavGeometry geometry;
    NavBakeSettings settings;
    std::shared_ptr<const NavMesh> mesh;
  };
  std::vector<Entry> entries_;
};

RecentBakes& Recent() {
  static RecentBakes recent;
  return recent;
}
}  // namespace

void NavSurface::ForgetRecentBakes() { Recent().Clear(); }

NavSurface* NavSurface::Current() { return g_surface; }

NavSurface::~NavSurface() {
  if (g_surface == this) g_surface = nullptr;
}

void NavSurface::OnEnable() {
  g_surface = this;
  if (!registered_) {
    GetEngine().AddSystem(this);
    registered_ = true;
  }
}

void NavSurface::OnDisable() {
  if (registered_) {
    GetEngine().RemoveSystem(this);
    registered_ = false;
  }
  if (g_surface == this) g_surface = nullptr;
  for (NavAgent* agent : agents_) agent->crowdId_ = -1;
  for (NavAgent* agent : sleepers_) agent->crowdId_ = -1;
  agents_.clear();
  sleepers_.clear();
  crowd_.reset();
}

bool NavSurface::BuildNavMesh() {
  const auto started = std::chrono::steady_clock::now();
  NavGeometry world;
  std::vector<NavGeometrySource*> sources;
  GetScene().FindAllActive(sources);
  for (const NavGeometrySource* source : sources) {
    const Transform& t = source->GetTransform();
    // Stage pieces are placed without rotation or scale, so a move is all a source needs.
    world.Append(source->geometry, t.Position());
  }
  std::shared_ptr<const NavMesh> mesh = Recent().Find(world, settings);
  if (!mesh) {
    NavBakeResult result = NavMesh::Bake(world, settings);
    if (!result.Ok()) {
      // Nothing can walk without a mesh, so this is said whether the log is on or not.
      Log::UserMessage("navigation bake failed: {}", result.message);
      lastBakeError_ = std::move(result.message);
      return false;
    }
    mesh = std::make_shared<const NavMesh>(std::move(result.mesh));
    Recent().Add(std::move(world), settings, mesh);
  }
  // Agents leave the old crowd before the mesh under it goes.
  for (NavAgent* agent : agents_) agent->crowdId_ = -1;
  for (NavAgent* agent : sleepers_) agent->crowdId_ = -1;
  crowd_.reset();
  mesh_ = std::move(mesh);
  crowd_ = std::make_unique<NavCrowd>(*mesh_, std::max(crowdCapacity, 1));
  // Agents enabled before this surface was have not announced themselves; they join too, in
  // the order they first did.
  std::vector<NavAgent*> joining = agents_;
  joining.insert(joining.end(), sleepers_.begin(), sleepers_.end());
  std::vector<NavAgent*> live;
  GetScene().FindAllActive(live);
  for (NavAgent* agent : live)
    if (std::find(joining.begin(), joining.end(), agent) == joining.end()) joining.push_back(agent);
  std::stable_sort(joining.begin(), joining.begin() + static_cast<std::ptrdiff_t>(agents_.size() + sleepers_.size()),
                   [](const NavAgent* x, const NavAgent* y) { return x->joinOrder_ < y->joinOrder_; });
  agents_.clear();
  sleepers_.clear();
  for (NavAgent* agent : joining) Join(*agent);
  lastBakeMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  lastBakeError_.clear();
  return true;
}

void NavSurface::Join(NavAgent& agent) {
  std::vector<NavAgent*>& list = agent.IsSleeping() ? sleepers_ : agents_;
  if (std::find(list.begin(), list.end(), &agent) == list.end()) {
    agent.joinOrder_ = ++joins_;
    list.push_back(&agent);
  }
  if (!crowd_ || agent.crowdId_ >= 0) return;
  agent.crowdId_ = crowd_->AddAgent(agent.GetTransform().Position(), agent.radius, agent.speed);
  if (agent.crowdId_ < 0) {
    Log::Error("navigation: no room in the crowd (capacity {}) or no mesh near {}", crowd_->Capacity(), agent.Object().Name());
    return;
  }
  crowd_->SetStoppingDistance(agent.crowdId_, agent.stoppingDistance);
  agent.stoppedInCrowd_ = agent.isStopped;
  if (agent.isStopped) crowd_->Stop(agent.crowdId_);
  else if (agent.destination_) agent.PushDestination();
  if (agent.IsSleeping()) SetSleeping(agent, true);
}

void NavSurface::Leave(NavAgent& agent) {
  std::erase(agents_, &agent);
  std::erase(sleepers_, &agent);
  if (crowd_ && agent.crowdId_ >= 0) crowd_->RemoveAgent(agent.crowdId_);
  agent.crowdId_ = -1;
}

void NavSurface::Place(NavAgent& agent, std::vector<NavAgent*>& list) {
  const auto at = std::upper_bound(list.begin(), list.end(), agent.joinOrder_,
                                   [](uint64_t order, const NavAgent* other) { return order < other->joinOrder_; });
  list.insert(at, &agent);
}

void NavSurface::SetSleeping(NavAgent& agent, bool sleeping) {
  std::vector<NavAgent*>& from = sleeping ? agents_ : sleepers_;
  std::vector<NavAgent*>& to = sleeping ? sleepers_ : agents_;
  if (const auto it = std::find(from.begin(), from.end(), &agent); it != from.end()) {
    from.erase(it);
    Place(agent, to);
  }
  if (!crowd_ || agent.crowdId_ < 0) return;
  crowd_->SetSleeping(agent.crowdId_, sleeping);
  // It stands where the crowd holds it, as a frame would have shown it.
  if (sleeping) agent.GetTransform().SetPosition(crowd_->Position(agent.crowdId_));
}

void NavSurface::AfterFrame(float dt) {
  if (!crowd_ || dt <= 0) return;
  // The crowd steps at its own fixed rate; between steps each agent is shown carried on along
  // its velocity, so movement stays smooth at any frame rate. A long stall is not caught up.
  const float step = std::max(crowdStepSeconds, 1e-3f);
  sinceCrowdStep_ += dt;
  const bool stepped = sinceCrowdStep_ >= step;
  if (stepped) {
    for (NavAgent* agent : agents_)
      if (agent->crowdId_ >= 0) {
        // Fields may be written directly, as they are in an editor; the crowd takes them here,
        // with the last destination given since the previous step.
        if (agent->isStopped != agent->stoppedInCrowd_) agent->SetStopped(agent->isStopped);
        crowd_->SetStoppingDistance(agent->crowdId_, agent->stoppingDistance);
        crowd_->SetSpeed(agent->crowdId_, agent->speed);
        if (agent->destinationPending_) agent->PushDestination();
      }
    for (int steps = 0; sinceCrowdStep_ >= step; ++steps) {
      if (steps == kMaxCrowdStepsPerFrame) {
        sinceCrowdStep_ = 0;
        break;
      }
      crowd_->Update(step);
      sinceCrowdStep_ -= step;
    }
  }
  for (NavAgent* agent : agents_)
    if (agent->crowdId_ >= 0) {
      Transform& t = agent->GetTransform();
      // A stopped agent already reads zero velocity, and is shown holding still.
      const Vec3 v = agent->isStopped ? Vec3{} : crowd_->Velocity(agent->crowdId_);
      t.SetPosition(crowd_->Position(agent->crowdId_) + v * sinceCrowdStep_);
      // Moving agents face where they go, as walkers do; the velocity only changes at a step.
      if (stepped && v.x * v.x + v.z * v.z > 0.04f) t.LookAlong({v.x, 0, v.z});
    }
}

void NavAgent::OnEnable() {
  if (NavSurface* surface = NavSurface::Current()) surface->Join(*this);
}

void NavAgent::OnDisable() {
  if (NavSurface* surface = NavSurface::Current()) surface->Leave(*this);
}

void NavAgent::OnSleepChanged(bool sleeping) {
  if (NavSurface* surface = NavSurface::Current()) surface->SetSleeping(*this, sleeping);
}

void NavAgent::PushDestination() {
  destinationPending_ = false;
  NavSurface* surface = NavSurface::Current();
  if (!surface || !surface->Crowd() || crowdId_ < 0 || isStopped || !destination_) return;
  surface->Crowd()->SetDestination(crowdId_, *destination_);
}

void NavAgent::SetDestination(Vec3 point) {
  if (!IsLive()) return;
  destination_ = point;
  // The crowd acts on destinations when it steps; one following a moving target every frame
  // is handed over once per step.
  destinationPending_ = true;
}

void NavAgent::SetStopped(bool stopped) {
  isStopped = stopped;
  NavSurface* surface = NavSurface::Current();
  if (!surface || !surface->Crowd() || crowdId_ < 0) return;
  stoppedInCrowd_ = stopped;
  if (stopped) surface->Crowd()->Stop(crowdId_);
  else PushDestination();
}

Vec3 NavAgent::Velocity() const {
  const NavSurface* surface = NavSurface::Current();
  if (!IsLive() || isStopped || crowdId_ < 0 || !surface) return {};
  return const_cast<NavSurface*>(surface)->Crowd() ? const_cast<NavSurface*>(surface)->Crowd()->Velocity(crowdId_) : Vec3{};
}

}  // namespace qor::engine
