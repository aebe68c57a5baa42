#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/memory_save_store.h"
#include "platform/nav_agent.h"
#include "platform/nav_crowd.h"

namespace qor::engine {
namespace {

// A 30 x 30 m ground, a navigation surface and agents, driven by the engine's frame.
class NavAgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetCapture([this](LogLevel level, std::string_view line) {
      if (level == LogLevel::Error) errors.emplace_back(line);
      if (level == LogLevel::User) userMessages.emplace_back(line);
    });
  }
  void TearDown() override {
    engine.reset();
    Log::SetCapture(nullptr);
  }

  // `beforeSurface` agents are created before the surface object, the others after it.
  void Build(std::vector<Vec3> beforeSurface, std::vector<Vec3> afterSurface, int capacity = 16) {
    engine = std::make_unique<Engine>(std::make_shared<MemorySaveStore>(), std::vector<SceneRecipe>{[=, this](Scene& s) {
      for (Vec3 p : beforeSurface) AddAgent(s, p);
      GameObject& ground = s.CreateObject("Ground");
      ground.AddComponent<NavGeometrySource>().geometry.AddQuad({0, 0, 0}, 30, 30);
      surface = &s.CreateObject("Surface").AddComponent<NavSurface>();
      surface->crowdCapacity = capacity;
      for (Vec3 p : afterSurface) AddAgent(s, p);
    }});
    engine->LoadSceneNow(0);
  }
  void AddAgent(Scene& s, Vec3 p) {
    GameObject& o = s.CreateObject("Agent" + std::to_string(agents.size()));
    o.GetTransform().SetPosition(p);
    agents.push_back(&o.AddComponent<NavAgent>());
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Tick(1.0 / 60.0);
  }
  Vec3 Pos(int i) { return agents[i]->GetTransform().Position(); }

  std::unique_ptr<Engine> engine;
  NavSurface* surface = nullptr;
  std::vector<NavAgent*> agents;
  std::vector<std::string> errors;
  std::vector<std::string> userMessages;  // shown whether the log is on or not
};

TEST_F(NavAgentTest, AgentsMadeBeforeTheBakeJoinTheCrowdAtTheBake) {
  Build({{-5, 0, 0}}, {{5, 0, 0}});
  EXPECT_FALSE(agents[0]->InCrowd());
  EXPECT_FALSE(agents[1]->InCrowd());
  // A destination given before the bake is kept and followed once the crowd exists.
  agents[1]->SetDestination({5, 0, 10});
  ASSERT_TRUE(surface->BuildNavMesh());
  EXPECT_TRUE(agents[0]->InCrowd()) << "made before the surface itself";
  EXPECT_TRUE(agents[1]->InCrowd());
  EXPECT_EQ(surface->Crowd()->ActiveCount(), 2);
  Frames(60);
  EXPECT_GT(Pos(1).z, 2.5f);
  EXPECT_NEAR(Pos(0).x, -5, 0.01f) << "never sent, it stays";
}

TEST_F(NavAgentTest, PositionsAreWrittenBackAndArrivalWithinTheStoppingDistanceStops) {
  Build({}, {{0, 0, -10}});
  ASSERT_TRUE(surface->BuildNavMesh());
  NavAgent& a = *agents[0];
  a.stoppingDistance = 2.0f;
  a.SetDestination({0, 0, 10});
  Frames(2);  // the crowd steps every other frame
  EXPECT_GT(a.Velocity().z, 0.0f);
  float lastZ = Pos(0).z;
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    EXPECT_GE(Pos(0).z, lastZ - 1e-4f);
    lastZ = Pos(0).z;
  }
  EXPECT_NEAR(Pos(0).z, -10 + a.speed * 1.0f, 1.0f) << "it walks at about its speed";
  Frames(600);
  const float arrivedZ = Pos(0).z;
  EXPECT_NEAR(arrivedZ, 8.0f, 0.3f) << "stops about its stopping distance short";
  EXPECT_EQ(a.Velocity().SqrLength(), 0.0f);
  Frames(60);
  EXPECT_NEAR(Pos(0).z, arrivedZ, 0.01f);
}

TEST_F(NavAgentTest, StoppedAgentReadsZeroVelocityHoldsStillAndResumesWhenFreed) {
  Build({}, {{0, 0, -10}});
  ASSERT_TRUE(surface->BuildNavMesh());
  NavAgent& a = *agents[0];
  a.SetDestination({0, 0, 10});
  Frames(20);
  ASSERT_GT(a.Velocity().SqrLength(), 0.0f);
  a.SetStopped(true);
  EXPECT_EQ(a.Velocity().SqrLength(), 0.0f);
  const Vec3 held = Pos(0);
  Frames(30);
  EXPECT_NEAR(Distance(Pos(0), held), 0.0f, 0.01f);
  // A destination set while stopped is remembered, not walked to.
  a.SetDestination({5, 0, 10});
  Frames(30);
  EXPECT_NEAR(Distance(Pos(0), held), 0.0f, 0.01f);
  a.SetStopped(false);
  Frames(30);
  EXPECT_GT(Pos(0).z, held.z + 1.0f);
  EXPECT_GT(Pos(0).x, held.x);
}

TEST_F(NavAgentTest, TheStoppedFlagWrittenDirectlyTakesEffectAtTheNextCrowdUpdate) {
  Build({}, {{0, 0, -10}});
  ASSERT_TRUE(surface->BuildNavMesh());
  NavAgent& a = *agents[0];
  a.SetDestination({0, 0, 10});
  Frames(20);
  a.isStopped = true;
  EXPECT_EQ(a.Velocity().SqrLength(), 0.0f);
  Frames(1);
  const Vec3 held = Pos(0);
  Frames(30);
  EXPECT_NEAR(Distance(Pos(0), held), 0.0f, 0.01f) << "it holds still, as its velocity says";
  a.isStopped = false;
  Frames(30);
  EXPECT_GT(Pos(0).z, held.z + 1.0f);
}

TEST_F(NavAgentTest, DisabledAgentLeavesTheCrowdReadsZeroAndIgnoresDestinations) {
  Build({}, {{0, 0, -10}});
  ASSERT_TRUE(surface->BuildNavMesh());
  NavAgent& a = *agents[0];
  a.SetDestination({0, 0, 10});
  Frames(10);
  a.SetEnabled(false);
  EXPECT_FALSE(a.InCrowd());
  EXPECT_EQ(a.Velocity().SqrLength(), 0.0f);
  EXPECT_EQ(surface->Crowd()->ActiveCount(), 0);
  const Vec3 held = Pos(0);
  a.SetDestination({10, 0, -10});
  EXPECT_EQ(a.Destination().x, 0.0f) << "the destination set while disabled did nothing";
  Frames(30);
  EXPECT_NEAR(Distance(Pos(0), held), 0.0f, 0.001f);
  // Hiding the object is the same as disabling the agent.
  a.SetEnabled(true);
  EXPECT_TRUE(a.InCrowd());
  a.Object().SetActive(false);
  EXPECT_FALSE(a.InCrowd());
  EXPECT_EQ(a.Velocity().SqrLength(), 0.0f);
}

TEST_F(NavAgentTest, CrowdCapacityIsTheSurfaceSettingAndOverflowIsReported) {
  Build({}, {{-4, 0, 0}, {0, 0, 0}, {4, 0, 0}}, /*capacity=*/2);
  ASSERT_TRUE(surface->BuildNavMesh());
  EXPECT_EQ(surface->Crowd()->Capacity(), 2);
  EXPECT_TRUE(agents[0]->InCrowd());
  EXPECT_TRUE(agents[1]->InCrowd());
  EXPECT_FALSE(agents[2]->InCrowd());
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.back().find("capacity 2"), std::string::npos) << errors.back();
  // A place freed by a destroyed agent is used by the next one.
  engine->GetScene().DestroyNow(agents[0]->Object());
  EXPECT_EQ(surface->Crowd()->ActiveCount(), 1);
  GameObject& late = engine->GetScene().CreateObject("Late");
  late.GetTransform().SetPosition({0, 0, 5});
  EXPECT_TRUE(late.AddComponent<NavAgent>().InCrowd());
}

TEST_F(NavAgentTest, AFailedBakeIsReportedAndKeepsNoCrowd) {
  engine = std::make_unique<Engine>(std::make_shared<MemorySaveStore>(), std::vector<SceneRecipe>{[this](Scene& s) {
    surface = &s.CreateObject("Surface").AddComponent<NavSurface>();
    GameObject& o = s.CreateObject("Agent");
    agents.push_back(&o.AddComponent<NavAgent>());
  }});
  engine->LoadSceneNow(0);
  EXPECT_FALSE(surface->BuildNavMesh());
  ASSERT_EQ(userMessages.size(), 1u);
  EXPECT_EQ(userMessages[0], "navigation bake failed: the geometry has no triangle");
  EXPECT_EQ(surface->Mesh(), nullptr);
  EXPECT_FALSE(agents[0]->InCrowd());
  agents[0]->SetDestination({1, 0, 1});
  engine->Tick(1.0 / 60.0);
  EXPECT_EQ(agents[0]->Velocity().SqrLength(), 0.0f);
}

TEST_F(NavAgentTest, TheSameGeometryTakesTheKeptMeshAndAChangedOneIsBakedAgain) {
  NavSurface::ForgetRecentBakes();
  Build({}, {{-5, 0, -10}});
  ASSERT_TRUE(surface->BuildNavMesh());
  const NavMesh* first = surface->Mesh();
  // A reload of the same level: the new surface takes the mesh already baked, and its agents
  // walk on it as before.
  engine->LoadSceneNow(0);
  ASSERT_TRUE(surface->BuildNavMesh());
  EXPECT_EQ(surface->Mesh(), first);
  agents.back()->SetDestination({-5, 0, 10});
  Frames(60);
  EXPECT_GT(agents.back()->GetTransform().Position().z, -8.0f);
  // Other settings are another bake.
  surface->settings.agentRadius = 0.5f;
  ASSERT_TRUE(surface->BuildNavMesh());
  EXPECT_NE(surface->Mesh(), first);
  // So is other geometry, even with the first settings again.
  surface->settings.agentRadius = NavBakeSettings{}.agentRadius;
  GameObject& block = engine->GetScene().CreateObject("Block");
  block.AddComponent<NavGeometrySource>().geometry.AddBox({0, 1, 0}, {4, 2, 4}, false);
  ASSERT_TRUE(surface->BuildNavMesh());
  EXPECT_NE(surface->Mesh(), first);
  EXPECT_FALSE(surface->Mesh()->NearestPoint({0, 0, 0}, {0.5f, 1, 0.5f}).has_value()) << "the block is in this mesh";
}

TEST(NavCrowdFollow, FollowingAMovingTargetAdjustsThePathInsteadOfPlanningEveryFrame) {
  NavGeometry g;
  g.AddQuad({0, 0, 0}, 30, 30);
  g.AddBox({0, 1, 0}, {4, 2, 4}, false);
  const NavBakeResult baked = NavMesh::Bake(g);
  ASSERT_TRUE(baked.Ok()) << baked.message;
  NavCrowd crowd(baked.mesh, 4);
  const int id = crowd.AddAgent({0, 0, -10}, 0.35f, 3.5f);
  ASSERT_GE(id, 0);
  Vec3 target{-6, 0, 10};
  for (int frame = 0; frame < 120; ++frame) {
    target.x += 0.05f;  // a walking target, 3 m/s
    ASSERT_TRUE(crowd.SetDestination(id, target));
    crowd.Update(1.0f / 60.0f);
  }
  EXPECT_LE(crowd.PathPlanCount(), 4);
  EXPECT_GT(crowd.Position(id).z, -5.0f) << "it still walks towards the target";
  EXPECT_EQ(crowd.AddAgent({0, 0, 0}, 0.35f, 3.5f), -1) << "inside the block there is no mesh";
  EXPECT_EQ(crowd.AddAgent({0, 0, 100}, 0.35f, 3.5f), -1) << "far off the mesh";
}

// A tight block of still agents, one walker sent through it, and a crowd larger than one
// step's share of path plans: overlaps are pushed apart, the walker gets round or through to
// its goal without passing inside anyone, and every agent sent gets its path within a few steps.
TEST(NavCrowdSteer, StillAgentsArePushedApartAndAWalkerCrossesAPackWithoutOverlapping) {
  NavGeometry g;
  g.AddQuad({0, 0, 0}, 40, 40);
  const NavBakeResult baked = NavMesh::Bake(g);
  ASSERT_TRUE(baked.Ok()) << baked.message;
  NavCrowd crowd(baked.mesh, 64);
  std::vector<int> pack;
  for (int i = 0; i < 25; ++i)  // 0.4 m apart: every neighbour overlaps at radius 0.35
    pack.push_back(crowd.AddAgent({-0.8f + 0.4f * static_cast<float>(i % 5), 0, -0.8f + 0.4f * static_cast<float>(i / 5)}, 0.35f, 3.5f));
  const int walker = crowd.AddAgent({0, 0, -12}, 0.35f, 3.5f);
  ASSERT_GE(walker, 0);
  ASSERT_TRUE(crowd.SetDestination(walker, {0, 0, 12}));
  float closest = 1e9f;
  for (int step = 0; step < 300; ++step) {
    crowd.Update(1.0f / 30.0f);
    for (int id : pack) closest = std::min(closest, Distance(crowd.Position(id), crowd.Position(walker)));
  }
  EXPECT_NEAR(crowd.Position(walker).z, 12.0f, 0.3f) << "it reached the far side";
  EXPECT_GT(closest, 0.5f) << "it never walked inside a pack member (radii sum 0.7 m)";
  float tightest = 1e9f;
  for (size_t i = 0; i < pack.size(); ++i)
    for (size_t j = i + 1; j < pack.size(); ++j) tightest = std::min(tightest, Distance(crowd.Position(pack[i]), crowd.Position(pack[j])));
  EXPECT_GT(tightest, 0.55f) << "the pack spread out to about touching";
  for (int id : pack) EXPECT_EQ(crowd.Velocity(id).SqrLength(), 0.0f) << "pushed, but still holding still";

  // Thirty-odd agents sent at once: the plans spread over a few steps, and all of them walk.
  std::vector<int> army;
  for (int i = 0; i < 36; ++i) army.push_back(crowd.AddAgent({-14.0f + 0.8f * static_cast<float>(i % 12), 0, -16.0f + 0.8f * static_cast<float>(i / 12)}, 0.35f, 3.5f));
  for (int id : army) {
    ASSERT_GE(id, 0);
    ASSERT_TRUE(crowd.SetDestination(id, crowd.Position(id) + Vec3{0, 0, 10}));
  }
  for (int step = 0; step < 4; ++step) crowd.Update(1.0f / 30.0f);
  for (int id : army) EXPECT_GT(crowd.Velocity(id).SqrLength(), 0.0f) << "agent " << id << " got no path";
}

// A fighter walks on into the foe it fights, its destination set each step to where the foe
// stands and held off by its stopping distance only short of touching: a foe holding still (an
// archer shooting, a unit cheering) stays where it stands, and the chaser stays touching it.
TEST(NavCrowdSteer, AStillAgentIsNotShovedByTheWalkerThatCameForIt) {
  NavGeometry g;
  g.AddQuad({0, 0, 0}, 30, 30);
  const NavBakeResult baked = NavMesh::Bake(g);
  ASSERT_TRUE(baked.Ok()) << baked.message;
  NavCrowd crowd(baked.mesh, 4);
  const int still = crowd.AddAgent({0, 0, 0}, 0.35f, 3.5f);
  const int chaser = crowd.AddAgent({0.3f, 0, -4}, 0.35f, 6.0f);
  ASSERT_GE(still, 0);
  ASSERT_GE(chaser, 0);
  crowd.SetStoppingDistance(chaser, 0.6f);  // less than the radii's sum: it never arrives
  const Vec3 stand = crowd.Position(still);
  float nearest = 1e9f, farthest = 0;
  for (int step = 0; step < 150; ++step) {
    ASSERT_TRUE(crowd.SetDestination(chaser, crowd.Position(still)));
    crowd.Update(1.0f / 30.0f);
    const float apart = Distance(crowd.Position(still), crowd.Position(chaser));
    nearest = std::min(nearest, apart);
    if (step >= 60) farthest = std::max(farthest, apart);
  }
  const Vec3 now = crowd.Position(still);
  EXPECT_LT(std::hypot(now.x - stand.x, now.z - stand.z), 0.02f) << "pushed on for seconds, it stands";
  EXPECT_EQ(crowd.Velocity(still).SqrLength(), 0.0f);
  EXPECT_GT(nearest, 0.6f) << "the chaser did not walk into it (radii sum 0.7 m)";
  EXPECT_LT(farthest, 0.75f) << "and kept touching it";
}

}  // namespace
}  // namespace qor::engine
