#pragma once
// A crowd sent to one goal area: agents start in a square block on one side of a ground with
// pillars in the middle and each walks to its own slot of a square block on the other side,
// slots handed out in a shuffled order so that early arrivals stand in the way of later ones.
// Used by the crowd's arrival test and by the benchmark that sets it beside the library's
// stock crowd, so both measure the same thing.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "platform/nav_geometry.h"

namespace qor::engine::crowd_arrival {

constexpr float kRadius = 0.35f;       // metres, every agent
constexpr float kSpeed = 3.5f;         // metres per second
constexpr float kStepSeconds = 1.0f / 30.0f;
constexpr int kSteps = 90 * 30;        // 90 seconds
constexpr float kArrivedWithin = 1.0f;  // metres from the slot
constexpr float kOverlapSlack = 0.05f;  // metres a pair may sink into each other before it counts

inline NavGeometry Ground() {
  NavGeometry g;
  g.AddQuad({0, 0, 0}, 80, 40);
  for (float z : {-7.0f, 0.0f, 7.0f}) g.AddBox({0, 1, z}, {1.5f, 2, 1.5f}, false);
  return g;
}

struct Layout {
  std::vector<Vec3> starts;
  std::vector<Vec3> slots;  // slots[i] is agent i's
};

inline Layout MakeLayout(int agents) {
  Layout layout;
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(agents))));
  const float half = static_cast<float>(side - 1) * 0.5f;
  for (int i = 0; i < agents; ++i) {
    const float row = static_cast<float>(i / side), col = static_cast<float>(i % side) - half;
    layout.starts.push_back({-10.0f - row * 1.1f, 0, col * 1.1f});
    layout.slots.push_back({10.0f + row * 1.0f, 0, col * 1.0f});
  }
  // A fixed shuffle, the same for every crowd measured.
  uint32_t state = 12345u;
  for (int i = agents - 1; i > 0; --i) {
    state = state * 1664525u + 1013904223u;
    std::swap(layout.slots[i], layout.slots[(state >> 8) % static_cast<uint32_t>(i + 1)]);
  }
  return layout;
}

// Pairs closer than their radii's sum less the slack, by a sweep along x.
inline int OverlappingPairs(std::vector<Vec3> positions) {
  std::sort(positions.begin(), positions.end(), [](Vec3 a, Vec3 b) { return a.x < b.x; });
  const float reach = 2 * kRadius - kOverlapSlack;
  int pairs = 0;
  for (size_t i = 0; i < positions.size(); ++i)
    for (size_t j = i + 1; j < positions.size() && positions[j].x - positions[i].x < reach; ++j) {
      const float dx = positions[j].x - positions[i].x, dz = positions[j].z - positions[i].z;
      if (dx * dx + dz * dz < reach * reach) ++pairs;
    }
  return pairs;
}

inline int Arrived(const std::vector<Vec3>& positions, const Layout& layout) {
  int arrived = 0;
  for (size_t i = 0; i < positions.size(); ++i) {
    const float dx = positions[i].x - layout.slots[i].x, dz = positions[i].z - layout.slots[i].z;
    if (dx * dx + dz * dz <= kArrivedWithin * kArrivedWithin) ++arrived;
  }
  return arrived;
}

}  // namespace qor::engine::crowd_arrival
