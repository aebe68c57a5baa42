// The stars of a victory: how much of the army that began the final stage still stands, against
// the two thirds and the one third, exact thirds included.

#include "level/victory_stars.h"

#include <gtest/gtest.h>

namespace {

struct StarsCase {
  int32_t standing, started, stars;
};

TEST(VictoryStars, FollowTheShareOfTheFinalStagesArmyStillStanding) {
  const StarsCase cases[] = {
      {9, 9, 3},   {6, 9, 3},   {5, 9, 2},   {3, 9, 2},   {2, 9, 1},   {1, 9, 1},  // thirds of 9 exactly
      {2, 3, 3},   {1, 3, 2},   {1, 1, 3},   {1, 2, 2},   {1, 4, 1},   {3, 4, 3},
      {37, 55, 3}, {36, 55, 2}, {19, 55, 2}, {18, 55, 1},  // 55 is no multiple of 3: 36.67 and 18.33
      {0, 9, 1},   {0, 0, 1},                              // nobody left standing still earns one
  };
  for (const StarsCase& c : cases)
    EXPECT_EQ(Qor::VictoryStars(c.standing, c.started), c.stars) << c.standing << " of " << c.started;
  // Large armies (a save may hold any count) are compared without overflow.
  EXPECT_EQ(Qor::VictoryStars(1'431'655'765, 2'147'483'647), 3);
  EXPECT_EQ(Qor::VictoryStars(1'431'655'764, 2'147'483'647), 2) << "just short of two thirds";
  EXPECT_EQ(Qor::VictoryStars(715'827'883, 2'147'483'647), 2);
  EXPECT_EQ(Qor::VictoryStars(715'827'882, 2'147'483'647), 1) << "just short of a third";
}

}  // namespace
