#include "platform/nav_velocity_sampler.h"

#include <DetourObstacleAvoidance.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

namespace qor::engine {
namespace {

struct AvoidanceDeleter { void operator()(dtObstacleAvoidanceQuery* q) const { dtFreeObstacleAvoidanceQuery(q); } };

// The crowd takes the sampler's velocity in place of the library's, so both must pick the very
// same one, to the bit, on crowds of every kind: neighbours ahead, overlapping and behind, walls
// touched and far, standing still, and patterns of every shape (several rings, passes of
// refinement). Odd divisions only: with an even one the library samples a place of its pattern it
// never wrote, which the sampler does not copy (see the next test).
TEST(VelocitySamplerTest, PicksTheLibrarysVelocityToTheBit) {
  std::unique_ptr<dtObstacleAvoidanceQuery, AvoidanceDeleter> library(dtAllocObstacleAvoidanceQuery());
  ASSERT_TRUE(library->init(VelocitySampler::kMaxCircles, VelocitySampler::kMaxSegments));
  VelocitySampler sampler;
  std::mt19937 random(7);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
  struct Pattern { int divisions, rings, depth; };
  const Pattern patterns[] = {{5, 2, 1}, {7, 3, 2}, {3, 2, 3}, {9, 4, 1}, {1, 1, 1}, {31, 4, 5}};
  int sampledSome = 0;
  for (const Pattern& pattern : patterns) {
    dtObstacleAvoidanceParams params{};
    params.velBias = 0.4f;
    params.weightDesVel = 2.0f;
    params.weightCurVel = 0.75f;
    params.weightSide = 0.75f;
    params.weightToi = 2.5f;
    params.horizTime = 2.5f;
    params.gridSize = 33;
    params.adaptiveDivs = static_cast<unsigned char>(pattern.divisions);
    params.adaptiveRings = static_cast<unsigned char>(pattern.rings);
    params.adaptiveDepth = static_cast<unsigned char>(pattern.depth);
    for (int trial = 0; trial < 400; ++trial) {
      const float pos[3] = {uniform(-5, 5), uniform(-0.2f, 0.2f), uniform(-5, 5)};
      const float radius = uniform(0.2f, 0.6f);
      const float speed = trial % 17 == 0 ? 0.0f : uniform(0.5f, 6);
      const float still[3] = {0, 0, 0};
      const float dvel[3] = {uniform(-speed, speed), 0, uniform(-speed, speed)};
      const float vel[3] = {trial % 5 == 0 ? 0 : uniform(-speed, speed), 0, trial % 5 == 0 ? 0 : uniform(-speed, speed)};
      library->reset();
      sampler.Reset();
      const int circles = trial % (VelocitySampler::kMaxCircles + 2);  // some over the capacity
      for (int i = 0; i < circles; ++i) {
        // Near the agent, some overlapping it, some on top of it.
        const float spread = i % 3 == 0 ? radius : 3;
        const float p[3] = {pos[0] + uniform(-spread, spread), pos[1], pos[2] + uniform(-spread, spread)};
        const float v[3] = {uniform(-3, 3), 0, uniform(-3, 3)};
        const float dv[3] = {uniform(-3, 3), 0, uniform(-3, 3)};
        const float* moving = i % 4 == 3 ? still : v;
        const float r = uniform(0.2f, 0.6f);
        library->addCircle(p, r, moving, dv);
        sampler.AddCircle(p, r, moving, dv);
      }
      const int segments = (trial / 3) % (VelocitySampler::kMaxSegments + 2);
      for (int i = 0; i < segments; ++i) {
        // Walls near, some all but touching the agent.
        const float offset = i % 4 == 0 ? 0.005f : uniform(0.3f, 4);
        const float angle = uniform(0, 6.28f);
        const float c = std::cos(angle), s = std::sin(angle);
        const float mid[3] = {pos[0] + c * offset, pos[1], pos[2] + s * offset};
        const float half = uniform(0.5f, 5);
        const float p[3] = {mid[0] - s * half, mid[1], mid[2] + c * half};
        const float q[3] = {mid[0] + s * half, mid[1], mid[2] - c * half};
        library->addSegment(p, q);
        sampler.AddSegment(p, q);
      }
      float expected[3], got[3];
      const int expectedSamples = library->sampleVelocityAdaptive(pos, radius, speed, vel, dvel, expected, &params, nullptr);
      const int gotSamples = sampler.Sample(pos, radius, speed, vel, dvel, got, params);
      ASSERT_EQ(gotSamples, expectedSamples) << "pattern " << pattern.divisions << "/" << pattern.rings << ", trial " << trial;
      ASSERT_EQ(std::memcmp(got, expected, sizeof got), 0)
          << "pattern " << pattern.divisions << "/" << pattern.rings << ", trial " << trial << ": (" << got[0] << ", "
          << got[2] << ") against (" << expected[0] << ", " << expected[2] << ")";
      if (expected[0] != dvel[0] * params.velBias || expected[2] != dvel[2] * params.velBias) ++sampledSome;
    }
  }
  // The cases do steer: most answers are not the pattern's centre.
  EXPECT_GT(sampledSome, 1000);
}

// An even division closes each ring with the point opposite its start. An agent walking back
// the way it wants to head, held to its current velocity far more than to the desired one, keeps
// walking back: that point must be sampled.
TEST(VelocitySamplerTest, EvenDivisionsSampleThePointOppositeTheStart) {
  dtObstacleAvoidanceParams params{};
  params.velBias = 0.0f;
  params.weightDesVel = 0.1f;
  params.weightCurVel = 10.0f;
  params.weightSide = 0.75f;
  params.weightToi = 2.5f;
  params.horizTime = 2.5f;
  params.adaptiveRings = 1;
  params.adaptiveDepth = 1;
  const float pos[3] = {0, 0, 0}, vel[3] = {-2, 0, 0}, dvel[3] = {2, 0, 0};
  for (int divisions : {2, 4, 6, 8}) {
    params.adaptiveDivs = static_cast<unsigned char>(divisions);
    VelocitySampler sampler;
    float nvel[3];
    EXPECT_EQ(sampler.Sample(pos, 0.4f, 2, vel, dvel, nvel, params), divisions + 1) << divisions;
    EXPECT_NEAR(nvel[0], -2, 1e-5f) << divisions;
    EXPECT_NEAR(nvel[2], 0, 1e-5f) << divisions;
  }
}

}  // namespace
}  // namespace qor::engine
