// Sleeping objects: out of the frame and physics passes but live, their animators' time still
// told, their navigation agents standing in the crowd as obstacles.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/animator.h"
#include "platform/collider.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/memory_save_store.h"
#include "platform/nav_agent.h"
#include "platform/nav_crowd.h"
#include "platform/scene.h"

namespace qor::engine {
namespace {

// Counts what the scene calls on it.
class Tally : public Component {
 public:
  int frames = 0, steps = 0, contacts = 0, delayed = 0;
  std::vector<std::string> sleepCalls;  // "sleep", "wake", "enable", "disable" in order
  void Later() { ++delayed; }

 protected:
  void OnEnable() override { sleepCalls.push_back("enable"); }
  void OnDisable() override { sleepCalls.push_back("disable"); }
  void OnFrame(float) override { ++frames; }
  void OnPhysicsStep(float) override { ++steps; }
  void OnContact(Collider&) override { ++contacts; }
  void OnSleepChanged(bool sleeping) override { sleepCalls.push_back(sleeping ? "sleep" : "wake"); }
};

class SleepingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = std::make_unique<Engine>(std::make_shared<MemorySaveStore>(), std::vector<SceneRecipe>{[](Scene&) {}});
    engine->LoadSceneNow(0);
  }
  void TearDown() override { Scene::AllowSleeping(true); }
  Scene& S() { return engine->GetScene(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Tick(0.02);  // one physics step a frame
  }
  std::unique_ptr<Engine> engine;
};

TEST_F(SleepingTest, ASleepingObjectLeavesThePassesButStaysLiveWithEverythingUnderIt) {
  GameObject& root = S().CreateObject("Root");
  GameObject& child = S().CreateObject("Child", &root.GetTransform());
  Tally& top = root.AddComponent<Tally>();
  Tally& below = child.AddComponent<Tally>();
  root.AddComponent<SphereCollider>().radius = 0.5f;
  GameObject& other = S().CreateObject("Other");
  other.GetTransform().SetPosition({5, 0, 0});
  other.AddComponent<SphereCollider>().radius = 0.5f;
  Frames(3);
  ASSERT_EQ(top.frames, 3);

  S().SetSleeping(root, true);
  top.RunLater(&Tally::Later, 0.05f);
  Frames(5);
  for (Tally* t : {&top, &below}) {
    EXPECT_TRUE(t->IsLive());
    EXPECT_TRUE(t->IsSleeping());
    EXPECT_EQ(t->frames, 3) << "no frame while asleep";
    EXPECT_EQ(t->steps, 3) << "no physics step while asleep";
  }
  EXPECT_EQ(top.delayed, 1) << "delayed calls still come";
  // A collider that walks into the sleeper touches it: contacts still reach it.
  other.GetTransform().SetPosition({0.8f, 0, 0});
  Frames(1);
  EXPECT_EQ(top.contacts, 1);

  // A component switched on while its object sleeps hears of the sleep after its enable, and
  // of a wake before its disable.
  below.SetEnabled(false);
  below.SetEnabled(true);
  EXPECT_EQ(below.sleepCalls, (std::vector<std::string>{"enable", "sleep", "wake", "disable", "enable", "sleep"}));

  S().SetSleeping(root, false);
  Frames(2);
  EXPECT_FALSE(below.IsSleeping());
  EXPECT_EQ(top.frames, 5);
  EXPECT_EQ(below.steps, 5);

  // With sleeping turned off for the process, nothing falls asleep.
  Scene::AllowSleeping(false);
  S().SetSleeping(root, true);
  EXPECT_FALSE(top.IsSleeping());
}

TEST_F(SleepingTest, ASleepingAnimatorReadsAsIfItHadBeenSteppedAndCatchesUpWhenWoken) {
  auto controller = std::make_shared<AnimatorController>();
  controller->states = {{"Idle", 1.6f, true, false, ""}, {"Death", 0.9f, false, true, ""}};
  controller->transitions.push_back({"", "Death", "die", "", true});
  GameObject& awake = S().CreateObject("Awake");
  GameObject& asleep = S().CreateObject("Asleep");
  Animator& reference = awake.AddComponent<Animator>(controller);
  Animator& sleeper = asleep.AddComponent<Animator>(controller);
  Frames(10);
  S().SetSleeping(asleep, true);
  Frames(50);  // a second: more than half the idle loop
  EXPECT_NEAR(sleeper.StateTime(), reference.StateTime(), 1e-3f);
  EXPECT_NEAR(sleeper.NormalizedTime(), reference.NormalizedTime(), 1e-3f);
  S().SetSleeping(asleep, false);
  EXPECT_NEAR(sleeper.StateTime(), reference.StateTime(), 1e-3f);
  Frames(7);
  EXPECT_NEAR(sleeper.NormalizedTime(), reference.NormalizedTime(), 1e-3f);

  // Put to sleep as it dies, a body shows its death from the start of the sleep, to its end.
  sleeper.SetTrigger("die");
  S().SetSleeping(asleep, true);
  EXPECT_EQ(sleeper.CurrentState(), "Death");
  Frames(100);
  EXPECT_EQ(sleeper.NormalizedTime(), 1.0f);
}

// Two crowds on one mesh: one holds a still agent awake, the other the same agent asleep. A
// walker passing close by (within its steering range, never touching) walks the same path to
// the last bit, and the sleeper does not move.
TEST(SleepingCrowd, ASleeperStandsAsTheSameObstacleAStillAgentIs) {
  NavGeometry g;
  g.AddQuad({0, 0, 0}, 30, 30);
  const NavBakeResult baked = NavMesh::Bake(g);
  ASSERT_TRUE(baked.Ok()) << baked.message;
  NavCrowd awake(baked.mesh, 8), asleep(baked.mesh, 8);
  for (NavCrowd* crowd : {&awake, &asleep}) {
    ASSERT_EQ(crowd->AddAgent({0.6f, 0, 0}, 0.35f, 3.5f), 0);
    ASSERT_EQ(crowd->AddAgent({0, 0, -10}, 0.35f, 3.5f), 1);
    ASSERT_TRUE(crowd->SetDestination(1, {0, 0, 10}));
  }
  asleep.SetSleeping(0, true);
  EXPECT_TRUE(asleep.IsSleeping(0));
  const Vec3 sleeperAt = asleep.Position(0);
  float closest = 1e9f;
  for (int step = 0; step < 240; ++step) {
    awake.Update(1.0f / 30.0f);
    asleep.Update(1.0f / 30.0f);
    ASSERT_EQ(awake.Position(1), asleep.Position(1)) << "step " << step;
    ASSERT_EQ(awake.Position(0), asleep.Position(0)) << "step " << step;
    closest = std::min(closest, Distance(asleep.Position(0), asleep.Position(1)));
  }
  EXPECT_EQ(asleep.Position(0), sleeperAt);
  EXPECT_LT(closest, 0.35f * 8) << "the walker came within its steering range";
  EXPECT_NEAR(asleep.Position(1).z, 10, 0.3f);

  // Woken, the sleeper walks like any agent.
  asleep.SetSleeping(0, false);
  ASSERT_TRUE(asleep.SetDestination(0, {5, 0, 0}));
  for (int step = 0; step < 120; ++step) asleep.Update(1.0f / 30.0f);
  EXPECT_NEAR(asleep.Position(0).x, 5, 0.3f);
}

// The neighbour grid leaves out the sleepers no awake agent can reach. Walkers crossing between
// two rows of agents (bodies on a field, say) and past one standing near their path walk the
// same steps whether the rows are awake and still or asleep, near and far ones alike.
TEST(SleepingCrowd, SleepersNearAndFarChangeNoStepOfTheWalkers) {
  NavGeometry g;
  g.AddQuad({0, 0, 0}, 40, 40);
  const NavBakeResult baked = NavMesh::Bake(g);
  ASSERT_TRUE(baked.Ok()) << baked.message;
  NavCrowd awake(baked.mesh, 32), asleep(baked.mesh, 32);
  std::vector<int> rows;
  for (NavCrowd* crowd : {&awake, &asleep}) {
    rows.clear();
    for (int i = 0; i < 8; ++i)
      for (float x : {-15.0f, 15.0f}) rows.push_back(crowd->AddAgent({x, 0, -14.0f + 4.0f * static_cast<float>(i)}, 0.35f, 3.5f));
    rows.push_back(crowd->AddAgent({0.7f, 0, 0}, 0.35f, 3.5f));
    const int first = crowd->AddAgent({0, 0, -12}, 0.35f, 3.5f), second = crowd->AddAgent({-0.5f, 0, 12}, 0.35f, 3.5f);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    ASSERT_TRUE(crowd->SetDestination(first, {0, 0, 12}));
    ASSERT_TRUE(crowd->SetDestination(second, {-0.5f, 0, -12}));
  }
  for (int id : rows) asleep.SetSleeping(id, true);
  for (int step = 0; step < 300; ++step) {
    awake.Update(1.0f / 30.0f);
    asleep.Update(1.0f / 30.0f);
    for (int id = 0; id < awake.Capacity(); ++id) {
      if (!awake.IsActive(id)) continue;
      ASSERT_EQ(awake.Position(id), asleep.Position(id)) << "agent " << id << ", step " << step;
    }
  }
  EXPECT_NEAR(asleep.Position(rows.back() + 1).z, 12, 0.3f);
  EXPECT_NEAR(asleep.Position(rows.back() + 2).z, -12, 0.3f);
}

// A sleeping agent's object is not written back each frame; a destination given while asleep
// is taken when it wakes.
TEST_F(SleepingTest, ASleepingAgentKeepsItsPlaceAndWalksWhenWoken) {
  GameObject& ground = S().CreateObject("Ground");
  ground.AddComponent<NavGeometrySource>().geometry.AddQuad({0, 0, 0}, 30, 30);
  NavSurface& surface = S().CreateObject("Surface").AddComponent<NavSurface>();
  std::vector<NavAgent*> agents;
  for (int i = 0; i < 3; ++i) {
    GameObject& o = S().CreateObject("Agent" + std::to_string(i));
    o.GetTransform().SetPosition({-4.0f + 4.0f * static_cast<float>(i), 0.3f, 0});
    agents.push_back(&o.AddComponent<NavAgent>());
  }
  S().SetSleeping(agents[1]->Object(), true);
  ASSERT_TRUE(surface.BuildNavMesh());
  ASSERT_TRUE(surface.Crowd()->IsSleeping(1)) << "asleep before the bake, asleep in the crowd";
  EXPECT_EQ(agents[1]->GetTransform().Position().y, surface.Crowd()->Position(1).y) << "it stands where the crowd holds it";
  agents[1]->SetDestination({0, 0, 8});
  Frames(30);
  EXPECT_EQ(agents[1]->GetTransform().Position().z, 0.0f);
  S().SetSleeping(agents[1]->Object(), false);
  Frames(150);
  EXPECT_NEAR(agents[1]->GetTransform().Position().z, 8.0f, 0.3f);
}

}  // namespace
}  // namespace qor::engine
