/*
 * Builds a one-scene engine and moves a parent and child transform about, reading world values
 * back to check that parenting preserves placement and that later parent moves carry the child.
 */
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/memory_save_store.h"

namespace qor::engine {
namespace {

TEST(TransformTest, ParentingKeepsWorldPlacementAndChildFollowsParent) {
  Engine engine(std::make_shared<MemorySaveStore>(), {[](Scene&) {}});
  engine.LoadSceneNow(0);
  Scene& scene = engine.GetScene();
  auto& parent = scene.CreateObject("parent").GetTransform();
  parent.SetPosition({10, 0, 0});
  parent.SetRotation(Quat::EulerDegrees(0, 90, 0));
  parent.SetLocalScale({2, 2, 2});
  auto& child = scene.CreateObject("child").GetTransform();
  child.SetPosition({10, 0, 5});
  // True keeps the world pose, so the local values absorb the parent's: scale becomes 0.5, since
  // 0.5 * 2 gives 1.
  child.SetParent(&parent, true);
  EXPECT_NEAR(child.Position().z, 5, 1e-4);
  EXPECT_NEAR(child.LossyScale().x, 1, 1e-5);
  parent.SetPosition({0, 0, 0});
  EXPECT_NEAR(child.Position().x, 0, 1e-4);
  EXPECT_NEAR(child.Position().z, 5, 1e-4);
  child.SetLocalPosition({0, 0, 1});  // local +Z of a parent turned 90 degrees is world +X, scaled 2
  EXPECT_NEAR(child.Position().x, 2, 1e-4);
}

}  // namespace
}  // namespace qor::engine
