#include "platform/pulse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/memory_save_store.h"

namespace qor::engine {
namespace {

// An element that swells while drawn, over a second of frames: its scale stays between its own
// and the top of a swell, reaches both, and goes back to its own the moment the pulse stops,
// also when the pulse stops in the middle of a swell.
TEST(Pulse, SwellsBetweenItsOwnScaleAndTheTopAndStopsAtItsOwn) {
  constexpr Vec3 kOwn{2, 2, 1};
  Engine engine(std::make_shared<MemorySaveStore>(), std::vector<SceneRecipe>{[&](Scene& s) {
                  GameObject& object = s.CreateObject("pill");
                  object.GetTransform().SetLocalScale(kOwn);
                  object.AddComponent<Pulse>();
                }});
  engine.LoadSceneNow(0);
  GameObject& pill = *engine.GetScene().FindObjectByName("pill");
  Pulse& pulse = *pill.GetComponent<Pulse>();
  float least = 1e9f, most = 0;
  for (int frame = 0; frame < 70; ++frame) {
    engine.Tick(1.0 / 60.0);
    engine.GetScene().RunBeforeDraw();
    const Vec3 s = pill.GetTransform().LocalScale();
    EXPECT_FLOAT_EQ(s.x / kOwn.x, s.z / kOwn.z) << "it swells evenly";
    least = std::min(least, s.x / kOwn.x);
    most = std::max(most, s.x / kOwn.x);
  }
  EXPECT_NEAR(least, 1.0f, 0.01f);
  EXPECT_NEAR(most, 1.0f + pulse.amount, 0.01f);
  for (int frame = 0; frame < 60 && pill.GetTransform().LocalScale().x < kOwn.x * 1.02f; ++frame) {
    engine.Tick(1.0 / 60.0);
    engine.GetScene().RunBeforeDraw();
  }
  ASSERT_GT(pill.GetTransform().LocalScale().x, kOwn.x * 1.02f) << "mid-swell";

  pulse.SetEnabled(false);
  EXPECT_EQ(pill.GetTransform().LocalScale(), kOwn);
  engine.Tick(1.0 / 60.0);
  engine.GetScene().RunBeforeDraw();
  EXPECT_EQ(pill.GetTransform().LocalScale(), kOwn) << "a stopped pulse leaves the element alone";
}

}  // namespace
}  // namespace qor::engine
