#pragma once
// Agents walking a NavMesh together, steering around each other and the mesh's edges. Agent ids
// are slots in a pool sized at construction; a removed agent's id is handed out again. Paths
// are planned in the update after they are asked for, a bounded number per update.
//
// An agent is either moving to a destination or holding still (never sent, stopped, or arrived);
// a still agent's velocity reads zero and it only moves when others push it aside. Walkers do not
// steer around still agents: these make way, pushed aside as a walker passes, and one that
// arrived walks back to its destination once pushed well away from it. A walker that came for a
// still agent (a fighter and the foe it fights) is held off by it instead, and never shoves it.

#include <memory>

#include "platform/math.h"
#include "platform/navigation.h"

namespace qor::engine {

struct NavCrowdSettings {
  float maxAgentRadius = 1.0f;       // metres; the largest agent, and how far off the mesh a point is found
  float neighbourCellSize = 1.0f;    // metres; cells of the grid the nearest neighbours are found in
  float acceleration = 20.0f;        // metres per second squared, for every agent
  float collisionRangeScale = 8.0f;  // neighbours and walls within radius * this are steered around
  float separationWeight = 2.0f;     // how hard agents push apart, 0 for no separation
  // Velocity sampling of the obstacle avoidance: divisions per ring, rings, refinement passes.
  // Cost grows with divisions * rings * depth; 5, 2, 1 is the cheap end that still steers well.
  int avoidanceDivisions = 5;
  int avoidanceRings = 2;
  int avoidanceDepth = 1;
  bool optimizeVisibility = true;    // shortcut the path when a later corner is in sight
};

class NavCrowd {
 public:
  // The mesh must outlive the crowd. A mesh that is not ready gives a crowd with no room.
  NavCrowd(const NavMesh& mesh, int capacity, const NavCrowdSettings& settings = {});
  ~NavCrowd();
  NavCrowd(const NavCrowd&) = delete;
  NavCrowd& operator=(const NavCrowd&) = delete;

  int Capacity() const;
  int ActiveCount() const;
  // Full path plans requested so far; following a moving destination should add few.
  int PathPlanCount() const;

  // The new agent's id, or -1 when the crowd is full or `pos` is not near the mesh. It starts
  // still, snapped onto the mesh.
  int AddAgent(Vec3 pos, float radius, float speed);
  void RemoveAgent(int id);
  bool IsActive(int id) const;

  // Sends the agent towards the mesh point nearest `target`; false if there is none nearby.
  // Calling it every frame with a target that moves a little adjusts the current path instead
  // of planning a new one.
  bool SetDestination(int id, Vec3 target);
  // Drops the destination and holds the agent still at once.
  void Stop(int id);
  // Metres along the path to the destination at which the agent counts as arrived and holds
  // still. It moves again when given a destination farther than that.
  void SetStoppingDistance(int id, float metres);
  void SetSpeed(int id, float metresPerSecond);
  // Moves the agent to the mesh point nearest `pos` at once, keeping its destination; false if
  // there is no mesh nearby.
  bool Teleport(int id, Vec3 pos);

  // A sleeping agent is left out of the update's work: it stands where it is, and the others
  // still find it as a neighbour, steer around it and are pushed off it. For agents that hold
  // still; one woken goes on from where it stood.
  void SetSleeping(int id, bool sleeping);
  bool IsSleeping(int id) const;

  void Update(float dt);

  Vec3 Position(int id) const;
  Vec3 Velocity(int id) const;
  bool HasDestination(int id) const;
  bool IsMoving(int id) const;  // has a destination it has not reached
  // Metres left along the current path (a lower bound while the path is still being planned);
  // 0 for an agent with no destination.
  float RemainingDistance(int id) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qor::engine
