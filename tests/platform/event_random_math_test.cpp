/*
 * Pins down three independent parts: events with their subscriptions, the seeded random source and
 * the rotation helpers. The event tests record what their listeners do and compare that record
 * after the raises. The random tests seed the shared generator before they draw, so a result
 * repeats from run to run. The rotation tests turn an axis vector and compare it within a
 * tolerance.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/event.h"
#include "platform/math.h"
#include "platform/random.h"

namespace qor::engine {
namespace {

TEST(EventTest, ListenersRunInOrderAndCanBeRemoved) {
  Event<int> event;
  std::vector<int> seen;
  Subscription a = event.Add([&](int v) { seen.push_back(v * 10 + 1); });
  Subscription b = event.Add([&](int v) { seen.push_back(v * 10 + 2); });
  event.Raise(1);
  a.Reset();
  event.Raise(2);
  // The first raise reaches both listeners (1 * 10 + 1, then 1 * 10 + 2); the second reaches only
  // b, giving 22.
  EXPECT_EQ(seen, (std::vector<int>{11, 12, 22}));
}

TEST(EventTest, ListenerRemovedOrAddedWhileRaisedActsFromTheNextRaise) {
  Event<> event;
  std::vector<std::string> seen;
  Subscription second;
  Subscription late;
  Subscription first = event.Add([&] {
    seen.push_back("first");
    second.Reset();  // removing a later listener mid-raise: this raise still walks the snapshot
    // The check keeps the second raise from replacing the subscription made in the first.
    if (!late.Active()) late = event.Add([&] { seen.push_back("late"); });
  });
  second = event.Add([&] { seen.push_back("second"); });
  event.Raise();
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
  seen.clear();
  event.Raise();
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "late"}));
}

TEST(EventTest, ListenerMayRemoveItselfAndSubscriptionOutlivesTheEvent) {
  // Declared outside the event's block so that it outlives the event.
  Subscription self;
  int calls = 0;
  {
    Event<> event;
    self = event.Add([&] {
      ++calls;
      self.Reset();
    });
    event.Raise();
    event.Raise();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(event.ListenerCount(), 0u);
    // A fresh subscription, still held when the event dies; the listener above has already removed
    // itself.
    self = event.Add([] {});
  }
  self.Reset();  // the event is gone: nothing to do, nothing to crash
}

TEST(RandomTest, IntegerRangeIsHalfOpenAndFloatRangeIncludesBothBounds) {
  Random::Seed(7);
  std::set<int> ints;
  // Starts crossed, so the first draw replaces both.
  float lo = 1, hi = 0;
  for (int i = 0; i < 20000; ++i) {
    ints.insert(Random::Range(3, 7));
    const float f = Random::Range(0.25f, 0.75f);
    lo = std::min(lo, f);
    hi = std::max(hi, f);
  }
  EXPECT_EQ(ints, (std::set<int>{3, 4, 5, 6}));
  EXPECT_GE(lo, 0.25f);
  EXPECT_LE(hi, 0.75f);
  // Each margin is 0.0001 of a 0.5 wide range, so even draws land there about 4 times in 20000;
  // the fixed seed keeps the outcome the same.
  EXPECT_LT(lo, 0.2501f);
  EXPECT_GT(hi, 0.7499f);
  // An empty or reversed range yields its first argument.
  EXPECT_EQ(Random::Range(5, 5), 5);
  EXPECT_EQ(Random::Range(5, 2), 5);
}

TEST(RandomTest, SameSeedReplaysTheSameSequence) {
  auto draw = [] {
    std::vector<int> v;
    for (int i = 0; i < 50; ++i) v.push_back(Random::Range(0, 1000));
    return v;
  };
  Random::Seed(42);
  const auto a = draw();
  Random::Seed(42);
  EXPECT_EQ(draw(), a);
}

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(MathTest, EulerRotationTurnsZThenXThenYAboutWorldAxes) {
  // 180 degrees about Y turns forward into back.
  ExpectNear(Quat::EulerRadians(0, kPi, 0).Rotate({0, 0, 1}), {0, 0, -1});
  // X by 90 then Y by 90: forward (0,0,1) -> X tilts it to (0,-1,0), Y leaves that alone.
  ExpectNear(Quat::EulerDegrees(90, 90, 0).Rotate({0, 0, 1}), {0, -1, 0});
  // Z by 90 then Y by 90: right (1,0,0) -> Z turns it up (0,1,0), Y leaves that alone.
  ExpectNear(Quat::EulerDegrees(0, 90, 90).Rotate({1, 0, 0}), {0, 1, 0});
}

TEST(MathTest, LookRotationPointsForwardAlongTheDirection) {
  for (Vec3 dir : {Vec3{1, 0, 0}, Vec3{0, 0, -1}, Vec3{1, 0, 1}, Vec3{0.3f, -0.2f, 0.9f}})
    ExpectNear(Quat::LookRotation(dir).Rotate({0, 0, 1}), dir.Normalized());
  // Straight up is parallel to the usual up vector, where a cross product of the two vanishes.
  ExpectNear(Quat::LookRotation({0, 1, 0}).Rotate({0, 0, 1}), {0, 1, 0});
}

}  // namespace
}  // namespace qor::engine
