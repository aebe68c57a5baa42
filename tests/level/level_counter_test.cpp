/*
 * Starts the game scene on stored win counts, checks the count that the level counter loads, then
 * adds one win and follows it into the save.
 */
#include <gtest/gtest.h>

#include <climits>

#include "core/save_keys.h"
#include "core/scene_services.h"
#include "level/level_counter.h"
#include "level/progress_world.h"

namespace {

namespace Keys = Qor::SaveKeys;

TEST(LevelCounter, LoadsTheLevelsWonAndCountsAWinIntoTheStore) {
  struct Case {
    const char* what;
    test::StoredValues stored;
    // A negative count loads as 0, so -5 becomes 1 after a win, while INT_MAX stays put instead of
    // overflowing.
    int32_t loaded, afterWin;
  };
  const std::vector<Case> cases = {
      {"new player", {}, 0, 1},
      {"seven won", {{Keys::kCompletedLevels, 7}}, 7, 8},
      {"a negative count the game never writes", {{Keys::kCompletedLevels, -5}}, 0, 1},
      {"the largest count", {{Keys::kCompletedLevels, INT_MAX}}, INT_MAX, INT_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ProgressWorld world(c.stored);
    Qor::LevelCounter* counter = Qor::SceneServices::Find<Qor::LevelCounter>();
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->CompletedLevels(), c.loaded);
    counter->Increment();
    EXPECT_EQ(counter->CompletedLevels(), c.afterWin);
    world.Advance(1.0 / 60.0);
    // The fallback -1 matches no expected value, so a missing key fails.
    EXPECT_EQ(world.Save().GetInt(Keys::kCompletedLevels, -1), c.afterWin);
  }
}

}  // namespace
