#pragma once
// Navigation components over the engine's navigation layer.
// - NavGeometrySource: ground or obstacle geometry that a bake collects (in its object's space).
// - NavSurface: bakes the navigation mesh from every live source and runs the crowd; agents that
//   exist before the bake join the crowd when it is baked. The crowd updates after OnFrame and
//   writes agents' positions back to their transforms.
// - NavAgent: destination, stopped flag, stopping distance, enabled flag, speed and velocity. A
//   destination set on a disabled agent does nothing; a disabled or stopped agent's velocity
//   reads zero; arrival within the stopping distance stops it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/engine.h"
#include "platform/math.h"
#include "platform/nav_crowd.h"
#include "platform/navigation.h"

namespace qor::engine {

class NavAgent;

class NavGeometrySource : public Component {
 public:
  NavGeometry geometry;  // in the object's local space
};

class NavSurface : public Component, public SceneSystem {
 public:
  NavBakeSettings settings;
  int crowdCapacity = 256;  // agents; the level sets it before the bake
  // Seconds between crowd steps. Steering and avoidance at 30 steps a second look the same as
  // at 60 and cost half; frames in between show agents carried on along their velocity.
  float crowdStepSeconds = 1.0f / 30.0f;

  ~NavSurface() override;
  // Bakes from every live geometry source; false (with a logged reason, kept in LastBakeError)
  // when it fails. The last
  // few meshes baked in this process are kept with what they were baked from, and the same
  // geometry with the same settings (a level played again) takes its mesh from there.
  bool BuildNavMesh();
  // Drops the kept meshes, so the next bake is done in full (for measuring it).
  static void ForgetRecentBakes();
  const NavMesh* Mesh() const { return mesh_.get(); }
  NavCrowd* Crowd() { return crowd_.get(); }
  static NavSurface* Current();
  double LastBakeMilliseconds() const { return lastBakeMs_; }
  // Why the last bake failed; empty after one that worked.
  const std::string& LastBakeError() const { return lastBakeError_; }

  void Join(NavAgent& agent);
  void Leave(NavAgent& agent);
  // A sleeping agent stands in the crowd as an obstacle and is neither stepped nor written back.
  void SetSleeping(NavAgent& agent, bool sleeping);
  void AfterFrame(float dt) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::shared_ptr<const NavMesh> mesh_;
  std::unique_ptr<NavCrowd> crowd_;
  // The agents in the order they joined, which is the order their destinations reach the
  // crowd: an agent that wakes takes its old place.
  std::vector<NavAgent*> agents_;    // awake
  std::vector<NavAgent*> sleepers_;  // asleep, left out of the per-frame work
  uint64_t joins_ = 0;
  void Place(NavAgent& agent, std::vector<NavAgent*>& list);
  static constexpr int kMaxCrowdStepsPerFrame = 4;
  float sinceCrowdStep_ = 0;  // game seconds since the crowd last stepped
  double lastBakeMs_ = 0;
  std::string lastBakeError_;
  bool registered_ = false;
};

class NavAgent : public Component {
 public:
  float speed = 3.5f;             // metres per second
  float radius = 0.35f;           // metres
  float stoppingDistance = 0.0f;  // metres
  bool isStopped = false;  // written directly or through SetStopped; the crowd follows either way

  void SetDestination(Vec3 point);
  void Stop() { SetStopped(true); }
  void SetStopped(bool stopped);
  Vec3 Velocity() const;
  bool HasDestination() const { return destination_.has_value(); }
  Vec3 Destination() const { return destination_.value_or(Vec3{}); }
  bool InCrowd() const { return crowdId_ >= 0; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnSleepChanged(bool sleeping) override;

 private:
  friend class NavSurface;
  void PushDestination();
  int crowdId_ = -1;
  uint64_t joinOrder_ = 0;  // the surface's count when it joined
  std::optional<Vec3> destination_;
  bool destinationPending_ = false;  // given since the crowd last stepped
  bool stoppedInCrowd_ = false;  // the isStopped the crowd was last told
};

}  // namespace qor::engine
