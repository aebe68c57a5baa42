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
  void AddCircle(const float* pos, float radius, const float* vel, const float* dvel);
  void AddSegment(const float* p, const float* q);
  // The chosen velocity in `nvel`; the number of samples scored is returned.
  int Sample(const float* pos, float radius, float vmax, const float* vel, const float* dvel, float* nvel,
             const dtObstacleAvoidanceParams& params);

 private:
  struct Circle {
    float p[3], vel[3], dvel[3];
    float radius;
    float dp[3], np[3];  // towards it, and the side to pass it on
  };
  struct Segment {
    float p[3], q[3];
    bool touch;  // the agent is all but on it
  };
  void Prepare(const float* pos, const float* dvel);
  // Inlined into the sampling loop: a call per sample costs as much as a fair part of its work.
  [[gnu::always_inline]] inline float Score(const float* vcand, const float* pos, float radius, const float* vel, const float* dvel,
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
