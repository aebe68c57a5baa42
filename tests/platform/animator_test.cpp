#include "platform/animator.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/engine.h"
#include "platform/memory_save_store.h"

namespace qor::engine {
namespace {

// Idle <-> Walk by a flag; Swing by a trigger from Idle only, back to Idle when it ends; Fall
// from anywhere, final.
std::shared_ptr<const AnimatorController> Controller() {
  auto c = std::make_shared<AnimatorController>();
  c->states = {{"Idle", 2.0f, true, false, ""},
               {"Walk", 1.0f, true, false, ""},
               {"Swing", 0.5f, false, false, "Idle"},
               {"Wave", 1.0f, true, false, ""},
               {"Fall", 1.0f, false, true, "Idle"}};
  c->transitions = {{"", "Fall", "fall", "", true},
                    {"Idle", "Swing", "swing", "", true},
                    {"Idle", "Walk", "", "walking", true},
                    {"Walk", "Idle", "", "walking", false}};
  return c;
}

class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = std::make_unique<Engine>(std::make_shared<MemorySaveStore>(), std::vector<SceneRecipe>{[](Scene&) {}});
    engine->LoadSceneNow(0);
    animator = &engine->GetScene().CreateObject("unit").AddComponent<Animator>(Controller());
  }
  std::unique_ptr<Engine> engine;
  Animator* animator = nullptr;
};

TEST_F(AnimatorTest, StartsInTheFirstStateAndFollowsTheFlag) {
  EXPECT_EQ(animator->CurrentState(), "Idle");
  animator->SetBool("walking", true);
  EXPECT_TRUE(animator->GetBool("walking"));
  animator->Step(0.01f);
  EXPECT_EQ(animator->CurrentState(), "Walk");
  animator->Step(0.01f);
  EXPECT_EQ(animator->CurrentState(), "Walk") << "a flag that holds does not restart its state";
  EXPECT_NEAR(animator->StateTime(), 0.02f, 1e-5f);
  animator->SetBool("walking", false);
  animator->Step(0.01f);
  EXPECT_EQ(animator->CurrentState(), "Idle");
  EXPECT_FALSE(animator->GetBool("never set"));
}

TEST_F(AnimatorTest, TriggerWaitsUntilATransitionUsesIt) {
  animator->SetBool("walking", true);
  animator->Step(0.01f);
  // Swing leaves only from Idle: while walking the trigger stays set.
  animator->SetTrigger("swing");
  animator->Step(0.01f);
  EXPECT_EQ(animator->CurrentState(), "Walk");
  EXPECT_TRUE(animator->IsTriggerSet("swing"));
  animator->SetBool("walking", false);
  animator->Step(0.01f);  // back to Idle
  animator->Step(0.01f);  // the waiting trigger is used
  EXPECT_EQ(animator->CurrentState(), "Swing");
  EXPECT_FALSE(animator->IsTriggerSet("swing"));
  // A non-looping state holds its last pose, then goes on to its next state. The step that
  // entered it counted 0.01 s already.
  animator->Step(0.48f);
  EXPECT_EQ(animator->CurrentState(), "Swing");
  EXPECT_NEAR(animator->NormalizedTime(), 0.98f, 1e-3f);
  animator->Step(0.02f);
  EXPECT_EQ(animator->CurrentState(), "Idle");

  animator->SetTrigger("swing");
  animator->ResetTrigger("swing");
  animator->Step(0.01f);
  EXPECT_EQ(animator->CurrentState(), "Idle") << "a reset trigger fires nothing";
}

TEST_F(AnimatorTest, PlayJumpsToAStateAtANormalizedTime) {
  animator->Play("Wave", 0, 0.7f);
  EXPECT_EQ(animator->CurrentState(), "Wave");
  EXPECT_FLOAT_EQ(animator->NormalizedTime(), 0.7f);
  animator->Step(0.5f);
  EXPECT_NEAR(animator->NormalizedTime(), 0.2f, 1e-4f) << "a looping state wraps";
  animator->Play("NoSuchState", 0, 0.3f);
  EXPECT_EQ(animator->CurrentState(), "Wave");
  animator->Play("Walk", 0, 5.0f);
  EXPECT_FLOAT_EQ(animator->NormalizedTime(), 1.0f) << "normalized time is kept within one pass";
}

TEST_F(AnimatorTest, DeathIsFinal) {
  animator->Play("Wave", 0, 0.2f);
  animator->SetTrigger("fall");
  animator->Step(0.01f);
  ASSERT_EQ(animator->CurrentState(), "Fall");
  // Nothing leaves it: not a flag, a trigger, Play, nor the end of the state.
  animator->SetBool("walking", true);
  animator->SetTrigger("swing");
  animator->SetTrigger("fall");
  animator->Play("Idle", 0, 0);
  animator->Step(3.0f);
  EXPECT_EQ(animator->CurrentState(), "Fall");
  EXPECT_FLOAT_EQ(animator->NormalizedTime(), 1.0f);
}

TEST_F(AnimatorTest, RunsEachFrameAsAComponent) {
  animator->SetTrigger("swing");
  engine->Tick(1.0 / 60.0);
  EXPECT_EQ(animator->CurrentState(), "Swing");
  for (int i = 0; i < 40; ++i) engine->Tick(1.0 / 60.0);
  EXPECT_EQ(animator->CurrentState(), "Idle");
}

TEST(AnimatorWithoutController, IgnoresEverything) {
  Animator bare;
  bare.SetTrigger("fall");
  bare.Play("Fall", 0, 0.5f);
  bare.Step(1.0f);
  EXPECT_EQ(bare.CurrentState(), "");
  EXPECT_TRUE(bare.IsTriggerSet("fall"));
}

TEST_F(AnimatorTest, ParametersCarryOverToANewControllerByName) {
  animator->SetTrigger("swing");
  animator->SetBool("walking", true);
  animator->SetBool("unused", true);  // named by no transition: kept all the same
  // A controller that only swings from Wave, and knows nothing of walking.
  auto other = std::make_shared<AnimatorController>();
  other->states = {{"Wave", 1.0f, true, false, ""}, {"Swing", 0.5f, false, false, "Wave"}};
  other->transitions = {{"Wave", "Swing", "swing", "", true}};
  animator->SetController(other);
  EXPECT_TRUE(animator->GetBool("walking"));
  EXPECT_TRUE(animator->GetBool("unused"));
  EXPECT_TRUE(animator->IsTriggerSet("swing"));
  animator->Step(0.01f);
  EXPECT_EQ(animator->CurrentState(), "Swing") << "the trigger set before the change fires";
  EXPECT_FALSE(animator->IsTriggerSet("swing")) << "and is used up";
  // Back on the first controller, the flag still holds.
  animator->SetController(Controller());
  animator->Step(0.01f);
  EXPECT_EQ(animator->CurrentState(), "Walk");
}

}  // namespace
}  // namespace qor::engine
