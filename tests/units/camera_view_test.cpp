/*
 * Runs a follow camera and a tilted health bar in small engine scenes and checks where they stand
 * after a number of ticks. Each fixture's Build makes a fresh engine, loads one scene and keeps
 * raw pointers to the objects in it, so it must run before the other helpers, and the pointers
 * last only until the next Build. Camera tests advance by fixed physics steps, while the bar is
 * checked after whole drawn frames. One test uses a full progress world instead, to tie the
 * camera's offset to the stored stage.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/save_keys.h"
#include "core/scene_services.h"
#include "level/progress_world.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/memory_save_store.h"
#include "units/follow_camera.h"
#include "units/tilted_billboard.h"

namespace {

namespace engine = qor::engine;
using engine::Quat;
using engine::Vec3;

// A camera following an anchor at the origin, alone in a scene.
class FollowCamera : public ::testing::Test {
 protected:
  void Build(float damping, Vec3 offset) {
    // Assigning the new engine alone would construct it while the old one was still alive.
    engine_.reset();  // one engine at a time
    engine_ = std::make_unique<engine::Engine>(std::make_shared<engine::MemorySaveStore>(),
                                               std::vector<engine::SceneRecipe>{[=, this](engine::Scene& s) {
                                                 engine::GameObject& anchor = s.CreateObject("Anchor");
                                                 camera = &s.CreateObject("Camera").AddComponent<Qor::FollowCamera>();
                                                 camera->anchor = &anchor.GetTransform();
                                                 camera->damping = damping;
                                                 camera->SetOffset(offset);
                                                 camera->GetTransform().SetRotation(Quat::EulerDegrees(30, 10, 0));
                                               }});
    engine_->LoadSceneNow(0);
  }
  // Ticking by exactly the fixed step length makes one physics step due per call, so the tests can
  // count steps.
  void Step() { engine_->Tick(engine_->GetTime().fixedDeltaTime); }
  Vec3 Position() const { return camera->GetTransform().Position(); }

  std::unique_ptr<engine::Engine> engine_;
  Qor::FollowCamera* camera = nullptr;
};

// The share covered per step is 1.5 * 0.02 = 0.03. From 0 towards 10 the first step moves 0.3; the
// second takes 3 % of the remaining 9.7, which is 0.291, and ends at 0.591.
TEST_F(FollowCamera, EachPhysicsStepCoversDampingTimesStepOfTheRemainingDistance) {
  Build(1.5f, {0, 0, 10});
  ASSERT_FLOAT_EQ(engine_->GetTime().fixedDeltaTime, 0.02f);
  Step();
  EXPECT_NEAR(Position().z, 0.3f, 1e-5f) << "3 % of 10";
  Step();
  EXPECT_NEAR(Position().z, 0.3f + 9.7f * 0.03f, 1e-5f);
  // Frames shorter than a step move nothing until a step is due.
  const float before = Position().z;
  engine_->Tick(0.01);
  EXPECT_EQ(Position().z, before);
  engine_->Tick(0.01);
  EXPECT_GT(Position().z, before);
  // The rotation set in the scene is never changed.
  const Quat expected = Quat::EulerDegrees(30, 10, 0);
  const Quat actual = camera->GetTransform().Rotation();
  // A quaternion and its negative describe the same rotation, so the absolute dot product is
  // compared with 1 rather than the components one by one.
  EXPECT_NEAR(std::fabs(actual.x * expected.x + actual.y * expected.y + actual.z * expected.z + actual.w * expected.w), 1.0f, 1e-6f);
}

// The share is held between 0 and 1. Damping 100 would give 100 * 0.02 = 2 and overshoot to twice
// the offset; damping -2 would give -0.04 and drive the camera away from its target.
TEST_F(FollowCamera, AShareAboveOneLandsOnTheTargetAndANegativeOneStaysPut) {
  Build(100.0f, {-3.75f, 12, 33});
  Step();
  EXPECT_NEAR(Position().x, -3.75f, 1e-5f);
  EXPECT_NEAR(Position().y, 12.0f, 1e-5f);
  EXPECT_NEAR(Position().z, 33.0f, 1e-5f);

  Build(-2.0f, {0, 5, 5});
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_EQ(Position().SqrLength(), 0.0f);
}

TEST_F(FollowCamera, ANewOffsetIsReachedGraduallyNeverInAJump) {
  Build(1.5f, {0, 0, 0});
  camera->SetOffset({0, 0, 23});
  float last = 0;
  for (int i = 0; i < 300; ++i) {
    Step();
    const float z = Position().z;
    // The first step is the longest, 3 % of 23 or 0.69, since the remaining distance shrinks after
    // it; the small extra allows for rounding.
    EXPECT_LE(z - last, 0.03f * 23 + 1e-4f);
    EXPECT_GE(z, last);
    last = z;
  }
  // After 300 steps 0.97^300 of the way is left, roughly 0.0025 of 23, so the camera is well past
  // 99 % but still short of the target.
  EXPECT_GT(last, 23 * 0.99f);
  EXPECT_LT(last, 23.0f);
  // The preset offsets.
  camera->UseNearOffset();
  // Offset() gives the new target at once, without a step; it is the position that lags behind.
  EXPECT_EQ(camera->Offset(), (Vec3{0, 4, -3}));
  camera->UseFarOffset();
  EXPECT_EQ(camera->Offset(), (Vec3{0, 9, -7.5f}));
  camera->SetOffset({1, 2, 3});
  EXPECT_EQ(camera->Offset(), (Vec3{1, 2, 3}));
}

TEST(CameraOffsets, TheStageManagerPlacesTheCameraOneStepFurtherPerStage) {
  // The level with five ordinary stages, so that every stored stage is one the game writes.
  for (int32_t stage = 0; stage <= 6; ++stage) {
    SCOPED_TRACE(stage);
    test::ProgressWorld world({{Qor::SaveKeys::kCompletedLevels, 16}, {Qor::SaveKeys::kCurrentStage, stage}});
    Qor::FollowCamera* camera = Qor::SceneServices::Find<Qor::FollowCamera>();
    ASSERT_NE(camera, nullptr);
    const Vec3 view = Qor::FollowCamera::kMenuView;
    // The stage moves the camera along z alone: stage 0 sits at the menu view itself, and stage 3
    // lies three stage steps further on.
    EXPECT_EQ(camera->Offset(), (Vec3{view.x, view.y, static_cast<float>(stage * Qor::FollowCamera::kStageStep) + view.z}));
    // The camera follows its anchor to that offset.
    const Vec3 target = camera->anchor->Position() + camera->Offset();
    world.Advance(8.0);
    EXPECT_LT(engine::Distance(camera->GetTransform().Position(), target), 0.1f);
  }
}

// A health bar under a unit root that turns.
class Billboard : public ::testing::Test {
 protected:
  void Build(float unitYawDegrees) {
    engine_.reset();  // one engine at a time
    engine_ = std::make_unique<engine::Engine>(std::make_shared<engine::MemorySaveStore>(),
                                               std::vector<engine::SceneRecipe>{[=, this](engine::Scene& s) {
                                                 unit = &s.CreateObject("Unit");
                                                 unit->GetTransform().SetRotation(Quat::EulerDegrees(0, unitYawDegrees, 0));
                                                 // As a child of the unit the bar inherits its yaw,
                                                 // which the billboard has to cancel to keep a fixed
                                                 // world orientation.
                                                 engine::GameObject& bar = s.CreateObject("Bar", &unit->GetTransform());
                                                 bar.GetTransform().SetLocalPosition({0, 2.2f, 0});
                                                 billboard = &bar.AddComponent<Qor::TiltedBillboard>();
                                               }});
    engine_->LoadSceneNow(0);
  }
  // A drawn frame: the update, then what is done just before drawing.
  void Frame() {
    // The order matters: the pass before drawing has to see the state this frame's update left
    // behind.
    engine_->Tick(1.0 / 60.0);
    engine_->GetScene().RunBeforeDraw();
  }
  // Degrees between the bar's world orientation and the plain 53 degree tilt.
  float DegreesOffTilt() const {
    const Quat tilt = Quat::EulerDegrees(53, 0, 0);
    const Quat q = billboard->GetTransform().Rotation();
    // The angle between two rotations is twice the arc cosine of their absolute dot product; a dot
    // of 0.5 gives 2 * 60 = 120 degrees. Rounding can push the dot just above 1, where acos
    // returns NaN, hence the cap.
    const float dot = std::fabs(q.x * tilt.x + q.y * tilt.y + q.z * tilt.z + q.w * tilt.w);
    return 2.0f * std::acos(std::min(dot, 1.0f)) * 57.29578f;
  }

  std::unique_ptr<engine::Engine> engine_;
  engine::GameObject* unit = nullptr;
  Qor::TiltedBillboard* billboard = nullptr;
};

TEST_F(Billboard, ABarHoldsItsTiltWhetherItsUnitFacesForwardOrBack) {
  for (float yaw : {0.0f, 180.0f, 90.0f, -135.0f}) {
    SCOPED_TRACE(yaw);
    Build(yaw);
    // Checked before any Frame() call, so loading the scene must already have set the tilt.
    EXPECT_LT(DegreesOffTilt(), 1.0f) << "from its first frame on";
    Frame();
    EXPECT_LT(DegreesOffTilt(), 1.0f);
  }
}

TEST_F(Billboard, ABarOfATurningUnitKeepsItsWorldOrientation) {
  Build(0);
  for (int frame = 0; frame < 120; ++frame) {
    // The unit turns 7 degrees before each frame, so a bar that lagged a whole frame behind would
    // be about 7 degrees off and miss the 1 degree limit.
    unit->GetTransform().SetRotation(Quat::EulerDegrees(0, frame * 7.0f, 0));
    Frame();
    EXPECT_LT(DegreesOffTilt(), 1.0f) << "frame " << frame;
  }
  // Once the unit stops turning the small turn about the vertical dies out.
  for (int frame = 0; frame < 10; ++frame) Frame();
  EXPECT_LT(DegreesOffTilt(), 0.01f);
}

}  // namespace
