#include "platform/nav_velocity_sampler.h"

#include "platform/math.h"
#include "platform/portable_math.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace qor::engine {

namespace {

// The library's pattern turns by its own pi, 3.14159265f: the same float as ours.
static_assert(kPi == 3.14159265f);
constexpr int kMaxDivisions = 32;  // the library's bounds of the pattern
constexpr int kMaxRings = 4;

}  // namespace

void VelocitySampler::Prepare(const float* pos, float radius, const float* dvel) {
  for (int i = 0; i < circleCount_; ++i) {
    Circle& c = circles_[i];
    const float origin[3] = {0, 0, 0};
    float dv[3];
    dtVsub(c.dp, c.p, pos);
    dtVnormalize(c.dp);
    dtVsub(dv, c.dvel, dvel);
    const float area = dtTriArea2D(origin, c.dp, dv);
    if (area < 0.01f) {
      c.np[0] = -c.dp[2];
      c.np[2] = c.dp[0];
    } else {
      c.np[0] = c.dp[2];
      c.np[2] = -c.dp[0];
    }
    c.np[1] = 0;
    dtVsub(c.s, c.p, pos);
    const float r = radius + c.radius;
    c.clearance = dtVdot2D(c.s, c.s) - r * r;
  }
  for (int i = 0; i < segmentCount_; ++i) {
    Segment& s = segments_[i];
    constexpr float r = 0.01f;
    float t;
    s.touch = dtDistancePtSegSqr2D(pos, s.p, s.q, t) < r * r;
    dtVsub(s.v, s.q, s.p);
    dtVsub(s.w, pos, s.p);
    s.crossing = dtVperp2D(s.v, s.w);
  }
}

float VelocitySampler::Score(const float* vcand, const float* vel, const float* dvel,
                             float minPenalty, const dtObstacleAvoidanceParams& params) const {
  // Straying from the desired and the current velocity.
  const float vpen = params.weightDesVel * (dtVdist2D(vcand, dvel) * invVmax_);
  const float vcpen = params.weightCurVel * (dtVdist2D(vcand, vel) * invVmax_);
  // The time of impact below which this sample cannot beat the best so far.
  const float minPen = minPenalty - vpen - vcpen;
  const float threshold = (params.weightToi / minPen - 0.1f) * params.horizTime;
  if (threshold - params.horizTime > -FLT_EPSILON) return minPenalty;

  float tmin = params.horizTime;
  float side = 0;
  int sides = 0;
  for (int i = 0; i < circleCount_; ++i) {
    const Circle& c = circles_[i];
    float vab[3];
    dtVscale(vab, vcand, 2);
    dtVsub(vab, vab, vel);
    dtVsub(vab, vab, c.vel);
    side += dtClamp(dtMin(dtVdot2D(c.dp, vab) * 0.5f + 0.5f, dtVdot2D(c.np, vab) * 2), 0.0f, 1.0f);
    ++sides;
    // The times the sweep of `vab` meets the circle, if it does.
    float a = dtVdot2D(vab, vab);
    if (a < 0.0001f) continue;  // not moving
    const float b = dtVdot2D(vab, c.s);
    const float d = b * b - a * c.clearance;
    if (d < 0.0f) continue;
    a = 1.0f / a;
    const float rd = std::sqrt(d);
    float htmin = (b - rd) * a;
    const float htmax = (b + rd) * a;
    if (htmin < 0.0f && htmax > 0.0f) htmin = -htmin * 0.5f;  // overlapping: avoid it more
    if (htmin >= 0.0f && htmin < tmin) {
      tmin = htmin;
      if (tmin < threshold) return minPenalty;
    }
  }
  for (int i = 0; i < segmentCount_; ++i) {
    const Segment& s = segments_[i];
    float htmin = 0;
    if (s.touch) {
      const float snorm[3] = {-s.v[2], 0, s.v[0]};
      if (dtVdot2D(snorm, vcand) < 0.0f) continue;  // heading away from it
    } else {
      // Where along `vcand` the ray crosses the segment, if it does.
      float d = dtVperp2D(vcand, s.v);
      if (std::fabs(d) < 1e-6f) continue;
      d = 1.0f / d;
      htmin = s.crossing * d;
      if (htmin < 0 || htmin > 1) continue;
      const float along = dtVperp2D(vcand, s.w) * d;
      if (along < 0 || along > 1) continue;
    }
    htmin *= 2.0f;  // walls are avoided less
    if (htmin < tmin) {
      tmin = htmin;
      if (tmin < threshold) return minPenalty;
    }
  }
  if (sides) side /= static_cast<float>(sides);
  const float spen = params.weightSide * side;
  const float tpen = params.weightToi * (1.0f / (0.1f + tmin * invHorizTime_));
  return vpen + vcpen + spen + tpen;
}

void VelocitySampler::Rotations(int divisions) {
  if (divisions == divisions_) return;
  divisions_ = divisions;
  const float da = (1.0f / static_cast<float>(divisions)) * kPi * 2;
  cosStep_ = PortableMath::Cos(da);
  sinStep_ = PortableMath::Sin(da);
  cosHalf_ = PortableMath::Cos(da * 0.5f);
  sinHalf_ = PortableMath::Sin(da * 0.5f);
}

int VelocitySampler::Sample(const float* pos, float radius, float vmax, const float* vel, const float* dvel, float* nvel,
                            const dtObstacleAvoidanceParams& params) {
  Prepare(pos, radius, dvel);
  invHorizTime_ = 1.0f / params.horizTime;
  invVmax_ = vmax > 0 ? 1.0f / vmax : FLT_MAX;
  dtVset(nvel, 0, 0, 0);

  // The pattern: the origin, then rings of points about it, the outer ring first, lined up with
  // the desired direction and each ring turned half a division from the last.
  const int nd = std::clamp(static_cast<int>(params.adaptiveDivs), 1, kMaxDivisions);
  const int nr = std::clamp(static_cast<int>(params.adaptiveRings), 1, kMaxRings);
  const int depth = static_cast<int>(params.adaptiveDepth);
  Rotations(nd);
  const float ca = cosStep_, sa = sinStep_;
  float ddir[6];
  dtVcopy(ddir, dvel);
  {
    float d = std::sqrt(ddir[0] * ddir[0] + ddir[2] * ddir[2]);
    if (d != 0) {
      d = 1.0f / d;
      ddir[0] *= d;
      ddir[2] *= d;
    }
  }
  ddir[3] = ddir[0] * cosHalf_ - ddir[2] * sinHalf_;
  ddir[5] = ddir[0] * sinHalf_ + ddir[2] * cosHalf_;
  ddir[4] = ddir[1];

  float pat[(kMaxDivisions * kMaxRings + 1) * 2];
  int npat = 0;
  pat[0] = 0;
  pat[1] = 0;
  ++npat;
  for (int j = 0; j < nr; ++j) {
    const float r = static_cast<float>(nr - j) / static_cast<float>(nr);
    pat[npat * 2 + 0] = ddir[(j % 2) * 3] * r;
    pat[npat * 2 + 1] = ddir[(j % 2) * 3 + 2] * r;
    float* last1 = pat + npat * 2;
    float* last2 = last1;
    ++npat;
    for (int i = 1; i < nd - 1; i += 2) {
      // The next point clockwise, and the next counter-clockwise.
      pat[npat * 2 + 0] = last1[0] * ca + last1[1] * sa;
      pat[npat * 2 + 1] = -last1[0] * sa + last1[1] * ca;
      pat[npat * 2 + 2] = last2[0] * ca - last2[1] * sa;
      pat[npat * 2 + 3] = last2[0] * sa + last2[1] * ca;
      last1 = pat + npat * 2;
      last2 = last1 + 2;
      npat += 2;
    }
    // An even division closes the ring with the point opposite its first. (The library writes
    // that point one place too far on, and samples a place it never wrote.)
    if ((nd & 1) == 0) {
      pat[npat * 2 + 0] = last2[0] * ca - last2[1] * sa;
      pat[npat * 2 + 1] = last2[0] * sa + last2[1] * ca;
      ++npat;
    }
  }

  // Each pass scores the pattern around the best of the last, at half its size.
  float cr = vmax * (1.0f - params.velBias);
  float res[3];
  dtVset(res, dvel[0] * params.velBias, 0, dvel[2] * params.velBias);
  int samples = 0;
  const float reach = (vmax + 0.001f) * (vmax + 0.001f);
  for (int k = 0; k < depth; ++k) {
    float minPenalty = FLT_MAX;
    float best[3] = {0, 0, 0};
    for (int i = 0; i < npat; ++i) {
      float vcand[3];
      vcand[0] = res[0] + pat[i * 2 + 0] * cr;
      vcand[1] = 0;
      vcand[2] = res[2] + pat[i * 2 + 1] * cr;
      if (vcand[0] * vcand[0] + vcand[2] * vcand[2] > reach) continue;
      const float penalty = Score(vcand, vel, dvel, minPenalty, params);
      ++samples;
      if (penalty < minPenalty) {
        minPenalty = penalty;
        dtVcopy(best, vcand);
      }
    }
    dtVcopy(res, best);
    cr *= 0.5f;
  }
  dtVcopy(nvel, res);
  return samples;
}

}  // namespace qor::engine
