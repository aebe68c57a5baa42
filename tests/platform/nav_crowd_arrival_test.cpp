#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/crowd_arrival_scene.h"
#include "platform/nav_crowd.h"
#include "platform/navigation.h"

namespace qor::engine {
namespace {

namespace arrival = crowd_arrival;

// A whole army sent to one goal area, each agent to its own slot, the slots shuffled so that the
// first to arrive stand in the way of the rest: after 90 seconds nearly all stand on their slot,
// and at no step does any pair sink into each other.
class NavCrowdArrival : public ::testing::TestWithParam<int> {};

TEST_P(NavCrowdArrival, NearlyEveryAgentReachesItsSlotAndNoneOverlap) {
  const int agents = GetParam();
  const NavBakeResult baked = NavMesh::Bake(arrival::Ground());
  ASSERT_TRUE(baked.Ok()) << baked.message;
  const arrival::Layout layout = arrival::MakeLayout(agents);
  NavCrowd crowd(baked.mesh, agents);
  std::vector<int> ids;
  for (int i = 0; i < agents; ++i) {
    ids.push_back(crowd.AddAgent(layout.starts[i], arrival::kRadius, arrival::kSpeed));
    ASSERT_GE(ids.back(), 0);
    ASSERT_TRUE(crowd.SetDestination(ids.back(), layout.slots[i]));
  }
  auto positions = [&] {
    std::vector<Vec3> out;
    for (int id : ids) out.push_back(crowd.Position(id));
    return out;
  };
  int worstStep = -1, worst = 0;
  for (int step = 0; step < arrival::kSteps; ++step) {
    crowd.Update(arrival::kStepSeconds);
    const int pairs = arrival::OverlappingPairs(positions());
    if (pairs > worst) {
      worst = pairs;
      worstStep = step;
    }
  }
  EXPECT_EQ(worst, 0) << "pairs closer than their radii less 5 cm, most at step " << worstStep;
  const int arrived = arrival::Arrived(positions(), layout);
  EXPECT_GE(arrived * 100, agents * 97) << arrived << " of " << agents << " within 1 m of their slot";
  int moving = 0;
  for (int id : ids) moving += crowd.IsMoving(id) ? 1 : 0;
  EXPECT_LE(moving * 100, agents * 3) << "the arrived hold still";
}

INSTANTIATE_TEST_SUITE_P(ArmySizes, NavCrowdArrival, ::testing::Values(55, 110, 220, 440),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "Agents"; });

}  // namespace
}  // namespace qor::engine
