#pragma once

#include <DetourObstacleAvoidance.h>

namespace qor::engine {

// The crowd's choice of a velocity around its neighbours and walls: the navigation library's
// adaptive sampling, worked out step for step as the library does it (the same floating-point
// operations in the same order, so the same velocity comes out), with what does not change from
// one agent to the next kept instead of found again: the sampling pattern's rotations (four
// trigonometric calls an agent), the copy of the parameters, and a call per sample.
class VelocitySampler {
 public:
  static constexpr int kMaxCircles = 6;
  static constexpr int kMaxSegments = 8;

  void Reset() { circleCount_ = segmentCount_ = 0; }
  // Beyond the capacity, further obstacles are left out, as the library's query leaves them.
  void AddCircle(const float* pos, float radius, const float* vel, const float* dvel) {
    if (circleCount_ >= kMaxCircles) return;
    Circle& c = circles_[circleCount_++];
    for (int i = 0; i < 3; ++i) c.p[i] = pos[i], c.vel[i] = vel[i], c.dvel[i] = dvel[i];
    c.radius = radius;
  }
  void AddSegment(const float* p, const float* q) {
    if (segmentCount_ >= kMaxSegments) return;
    Segment& s = segments_[segmentCount_++];
    for (int i = 0; i < 3; ++i) s.p[i] = p[i], s.q[i] = q[i];
  }
  // The chosen velocity in `nvel`; the number of samples scored is returned.
  int Sample(const float* pos, float radius, float vmax, const float* vel, const float* dvel, float* nvel,
             const dtObstacleAvoidanceParams& params);

 private:
  struct Circle {
    float p[3], vel[3], dvel[3];
    float radius;
    float dp[3], np[3];  // towards it, and the side to pass it on
    // What the sweep against it takes from the agent's place alone, the same for every sample:
    // the way to it and its squared distance less the squared reach.
    float s[3];
    float clearance;
  };
  struct Segment {
    float p[3], q[3];
    bool touch;  // the agent is all but on it
    // Of the ray from the agent against it, what no sample changes: the segment's way, the way
    // from its start to the agent, and the product of those that gives the time of the crossing.
    float v[3], w[3];
    float crossing;
  };
  void Prepare(const float* pos, float radius, const float* dvel);
  // Inlined into the sampling loop: a call per sample costs as much as a fair part of its work.
  [[gnu::always_inline]] inline float Score(const float* vcand, const float* vel, const float* dvel,
              float minPenalty, const dtObstacleAvoidanceParams& params) const;
  void Rotations(int divisions);

  Circle circles_[kMaxCircles];
  Segment segments_[kMaxSegments];
  int circleCount_ = 0;
  int segmentCount_ = 0;
  float invHorizTime_ = 0;
  float invVmax_ = 0;
  // The pattern's rotations for `divisions_` divisions of the circle.
  int divisions_ = 0;
  float cosStep_ = 0, sinStep_ = 0, cosHalf_ = 0, sinHalf_ = 0;
};

}  // namespace qor::engine
