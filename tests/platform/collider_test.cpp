#include "platform/collider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/memory_save_store.h"

namespace qor::engine {
namespace {

// Records every contact its object's colliders begin, with the physics step it came in.
class ContactLog : public Component {
 public:
  struct Entry {
    std::string other;
    int step;
  };
  std::vector<Entry> contacts;
  int step = 0;
  std::function<void(Collider&)> onContact;

 protected:
  void OnPhysicsStep(float) override { ++step; }
  void OnContact(Collider& other) override {
    contacts.push_back({other.Object().Name(), step});
    if (onContact) onContact(other);
  }
};

// Moves its object by a fixed amount each physics step.
class StepMover : public Component {
 public:
  Vec3 perStep{};

 protected:
  void OnPhysicsStep(float) override { GetTransform().SetPosition(GetTransform().Position() + perStep); }
};

class TriggerTest : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  // A new, empty scene (and engine): one engine at a time, so the old one goes first.
  void Fresh() {
    engine.reset();
    engine = std::make_unique<Engine>(std::make_shared<MemorySaveStore>(), std::vector<SceneRecipe>{[](Scene&) {}});
    engine->LoadSceneNow(0);
  }
  Scene& S() { return engine->GetScene(); }
  GameObject& Sphere(const std::string& name, Vec3 at, float radius) {
    GameObject& o = S().CreateObject(name);
    o.GetTransform().SetPosition(at);
    o.AddComponent<SphereCollider>().radius = radius;
    return o;
  }
  GameObject& Capsule(const std::string& name, Vec3 at, float radius, float height) {
    GameObject& o = S().CreateObject(name);
    o.GetTransform().SetPosition(at);
    auto& c = o.AddComponent<CapsuleCollider>();
    c.radius = radius;
    c.height = height;
    return o;
  }
  static ContactLog& Log(GameObject& o) {
    if (auto* log = o.GetComponent<ContactLog>()) return *log;
    return o.AddComponent<ContactLog>();
  }
  static std::vector<std::string> Others(const ContactLog& log) {
    std::vector<std::string> names;
    for (const auto& e : log.contacts) names.push_back(e.other);
    return names;
  }
  // One physics step (0.02 s) in one frame.
  void Step() { engine->Tick(0.02); }

  std::unique_ptr<Engine> engine;
};

using Names = std::vector<std::string>;

TEST_F(TriggerTest, ContactBeginsOnceOnBothSidesAndAgainAfterParting) {
  GameObject& a = Sphere("a", {0, 0, 0}, 0.5f);
  GameObject& b = Sphere("b", {0.9f, 0, 0}, 0.5f);
  ContactLog& la = Log(a);
  ContactLog& lb = Log(b);
  Step();
  EXPECT_EQ(Others(la), Names{"b"});
  EXPECT_EQ(Others(lb), Names{"a"});
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_EQ(la.contacts.size(), 1u) << "a pair that stays touching is not reported again";
  EXPECT_EQ(engine->Triggers().TouchingPairs(), 1u);

  b.GetTransform().SetPosition({1.5f, 0, 0});
  Step();
  EXPECT_EQ(engine->Triggers().TouchingPairs(), 0u);
  b.GetTransform().SetPosition({0.95f, 0, 0});
  Step();
  EXPECT_EQ(Others(la), (Names{"b", "b"}));
  EXPECT_EQ(Others(lb), (Names{"a", "a"}));
}

TEST_F(TriggerTest, ShapesTouchByTheirTrueDistance) {
  // A capsule of radius 0.5 and height 2 centred on the origin: its core runs from y -0.5 to 0.5.
  struct Case {
    const char* what;
    Vec3 sphereAt;
    float sphereRadius;
    bool touches;
  };
  const Case cases[] = {
      {"beside the middle", {0.95f, 0, 0}, 0.5f, true},
      {"just apart beside the middle", {1.05f, 0, 0}, 0.5f, false},
      {"beside the top, inside the rounded end", {0.9f, 0.5f, 0}, 0.45f, true},
      {"above the top", {0, 1.45f, 0}, 0.5f, true},
      {"just above the top", {0, 1.55f, 0}, 0.5f, false},
      // Inside the capsule's bounding box but outside its rounded end.
      {"off the corner", {0.45f, 0.95f, 0}, 0.1f, false},
      {"along Z", {0, 0, -0.95f}, 0.5f, true},
  };
  for (const Case& c : cases) {
    Fresh();
    GameObject& capsule = Capsule("capsule", {0, 0, 0}, 0.5f, 2.0f);
    Sphere("sphere", c.sphereAt, c.sphereRadius);
    ContactLog& log = Log(capsule);
    Step();
    EXPECT_EQ(!log.contacts.empty(), c.touches) << c.what;
  }
}

TEST_F(TriggerTest, CapsulesFollowRotationScaleAndCentre) {
  // Lying along X by rotation, scaled twice, centred one metre up: its ends reach x = +-2.
  GameObject& lying = Capsule("lying", {0, 0, 0}, 0.5f, 2.0f);
  lying.GetTransform().SetRotation(Quat::EulerDegrees(0, 0, 90));
  lying.GetTransform().SetLocalScale({2, 2, 2});
  lying.GetComponent<CapsuleCollider>()->center = {0, 0, 0};
  GameObject& far = Sphere("far", {2.9f, 0, 0}, 0.1f);
  GameObject& near = Sphere("near", {2.0f, 0, 0}, 0.1f);
  ContactLog& log = Log(lying);
  Step();
  EXPECT_EQ(Others(log), Names{"near"});
  (void)far;
  (void)near;

  Fresh();
  GameObject& raised = Capsule("raised", {0, 0, 0}, 0.3f, 1.0f);
  raised.GetComponent<CapsuleCollider>()->center = {0, 5, 0};
  Sphere("ground", {0, 0, 0}, 0.3f);
  Sphere("high", {0, 5, 0.5f}, 0.3f);
  ContactLog& raisedLog = Log(raised);
  Step();
  EXPECT_EQ(Others(raisedLog), Names{"high"});
}

// Upright capsules take a short way to their segment and to the distance between two of them;
// a touch decided on a rounding must not flip, so both must be the general way's to the bit.
TEST_F(TriggerTest, UprightCapsulesMeasureAsTheGeneralWayToTheBit) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> place(-40.0f, 40.0f), yaw(-180.0f, 180.0f), size(0.3f, 3.0f);
  for (int i = 0; i < 2000; ++i) {
    GameObject& o = Capsule("c", {place(random), place(random) * 0.1f, place(random)}, size(random) * 0.3f, size(random));
    o.GetTransform().SetRotation(Quat::EulerDegrees(0, yaw(random), 0));
    o.GetTransform().SetLocalScale({size(random), size(random), size(random)});
    auto& capsule = *o.GetComponent<CapsuleCollider>();
    capsule.center = {0, size(random), 0};
    Vec3 a, b;
    float r;
    capsule.Segment(a, b, r);
    // The general way: the centre and the axis through the whole pose.
    const Transform::Pose pose = o.GetTransform().WorldPose();
    const float half = std::max(0.0f, capsule.height * std::fabs(pose.scale.y) * 0.5f - r);
    const Vec3 c = pose.Apply(capsule.center), up = pose.rotation.Rotate({0, 1, 0});
    ASSERT_EQ(a, c - up * half) << i;
    ASSERT_EQ(b, c + up * half) << i;

    // Against another upright segment close by, and one that is a point.
    const Vec3 shift{place(random) * 0.05f, place(random) * 0.05f, place(random) * 0.05f};
    const Vec3 a2 = a + shift, b2 = Vec3{a2.x, a2.y + size(random) * (i % 5 == 0 ? 0.0f : 1.0f), a2.z};
    ASSERT_EQ(UprightSegmentDistanceSquared(a, b, a2, b2), SegmentDistanceSquared(a, b, a2, b2)) << i;
    ASSERT_EQ(UprightSegmentDistanceSquared(a2, b2, a, b), SegmentDistanceSquared(a2, b2, a, b)) << i;
    S().DestroyNow(o);
  }
}

// A collider's world shape is kept between steps while nothing moves it; a move of its parent or
// grandparent, a new parent, or a change of its own shape must each be seen at the next step.
TEST_F(TriggerTest, ColliderFollowsItsParentsAndItsOwnShapeChanges) {
  GameObject& root = S().CreateObject("root");
  GameObject& arm = S().CreateObject("arm", &root.GetTransform());
  GameObject& hand = Sphere("hand", {0, 0, 0}, 0.2f);
  hand.GetTransform().SetParent(&arm.GetTransform(), false);
  Sphere("target", {5, 0, 0}, 0.2f);
  ContactLog& log = Log(hand);
  Step();
  EXPECT_TRUE(log.contacts.empty());
  root.GetTransform().SetPosition({4.8f, 0, 0});  // the grandparent carries it over
  Step();
  EXPECT_EQ(Others(log), Names{"target"});

  log.contacts.clear();
  root.GetTransform().SetPosition({0, 0, 0});
  Step();  // apart again
  hand.GetComponent<SphereCollider>()->radius = 5.0f;  // grown until it reaches
  Step();
  EXPECT_EQ(Others(log), Names{"target"});

  log.contacts.clear();
  hand.GetComponent<SphereCollider>()->radius = 0.2f;
  Step();
  GameObject& other = S().CreateObject("other");
  other.GetTransform().SetPosition({5, 0, 0});
  hand.GetTransform().SetParent(&other.GetTransform(), false);  // a new parent, same local place
  Step();
  EXPECT_EQ(Others(log), Names{"target"});
}

TEST_F(TriggerTest, EveryPhysicsStepIsTestedNotOnlyTheFrame) {
  // One frame of 0.1 s runs five physics steps; the mover passes through the wall in the
  // middle ones and is clear of it again when the frame ends.
  GameObject& wall = Sphere("wall", {0, 0, 2.5f}, 0.3f);
  GameObject& bullet = Sphere("bullet", {0, 0, 0}, 0.3f);
  bullet.AddComponent<StepMover>().perStep = {0, 0, 1};
  ContactLog& log = Log(wall);
  engine->Tick(0.1);
  ASSERT_EQ(log.contacts.size(), 1u);
  EXPECT_EQ(log.contacts[0].other, "bullet");
  EXPECT_EQ(log.contacts[0].step, 2) << "contacts come right after the step that made them";
  EXPECT_GT(bullet.GetTransform().Position().z, 4.0f);
  EXPECT_EQ(engine->Triggers().TouchingPairs(), 0u);
}

TEST_F(TriggerTest, DisablingOrHidingDropsPairsSoTheyBeginAgain) {
  GameObject& a = Sphere("a", {0, 0, 0}, 0.5f);
  GameObject& b = Sphere("b", {0.5f, 0, 0}, 0.5f);
  ContactLog& la = Log(a);
  Step();
  ASSERT_EQ(la.contacts.size(), 1u);

  b.GetComponent<SphereCollider>()->SetEnabled(false);
  Step();
  EXPECT_EQ(engine->Triggers().TouchingPairs(), 0u);
  EXPECT_EQ(la.contacts.size(), 1u) << "a disabled collider touches nothing";
  b.GetComponent<SphereCollider>()->SetEnabled(true);
  Step();
  EXPECT_EQ(la.contacts.size(), 2u) << "re-enabled while overlapping: a new contact";

  b.SetActive(false);
  Step();
  EXPECT_EQ(engine->Triggers().TouchingPairs(), 0u);
  b.SetActive(true);
  Step();
  EXPECT_EQ(la.contacts.size(), 3u) << "shown again while overlapping: a new contact";
}

TEST_F(TriggerTest, ContactGoesToTheCollidersOwnObjectOnly) {
  // A parent with a log and a child collider: the child's contacts are not the parent's.
  GameObject& parent = S().CreateObject("parent");
  ContactLog& parentLog = Log(parent);
  GameObject& child = S().CreateObject("child", &parent.GetTransform());
  child.AddComponent<SphereCollider>().radius = 0.5f;
  ContactLog& childLog = Log(child);
  // Two colliders on one object never touch each other.
  GameObject& twin = Sphere("twin", {5, 0, 0}, 0.5f);
  twin.AddComponent<SphereCollider>().radius = 0.5f;
  ContactLog& twinLog = Log(twin);
  Sphere("other", {0.6f, 0, 0}, 0.5f);
  Step();
  EXPECT_TRUE(parentLog.contacts.empty());
  EXPECT_EQ(Others(childLog), Names{"other"});
  EXPECT_TRUE(twinLog.contacts.empty());
}

TEST_F(TriggerTest, DestroyedColliderLeavesNoPairBehindForItsSuccessor) {
  GameObject& stay = Sphere("stay", {0, 0, 0}, 0.5f);
  ContactLog& log = Log(stay);
  GameObject& gone = Sphere("gone", {0.5f, 0, 0}, 0.5f);
  Step();
  ASSERT_EQ(log.contacts.size(), 1u);
  S().Destroy(gone);
  Step();
  EXPECT_EQ(engine->Triggers().TouchingPairs(), 0u);
  EXPECT_EQ(engine->Triggers().ColliderCount(), 1u);
  // The newcomer may take the freed slot; it still begins its own contact.
  Sphere("newcomer", {0.5f, 0, 0}, 0.5f);
  Step();
  EXPECT_EQ(Others(log), (Names{"gone", "newcomer"}));
}

TEST_F(TriggerTest, HandlersThatSwitchCollidersOffOrDestroyAreSafe) {
  // Whichever side hears of the contact first switches the other's collider off: the other is
  // then not told.
  GameObject& a = Sphere("a", {0, 0, 0}, 0.5f);
  GameObject& b = Sphere("b", {0.5f, 0, 0}, 0.5f);
  ContactLog& la = Log(a);
  ContactLog& lb = Log(b);
  la.onContact = [](Collider& other) { other.SetEnabled(false); };
  lb.onContact = [](Collider& other) { other.SetEnabled(false); };
  // A handler that destroys the other object at once, in another pair of the same step.
  GameObject& c = Sphere("c", {10, 0, 0}, 0.5f);
  Sphere("d", {10.5f, 0, 0}, 0.5f);
  ContactLog& lc = Log(c);
  lc.onContact = [this](Collider& other) { S().DestroyNow(other.Object()); };
  Step();
  Step();
  EXPECT_EQ(la.contacts.size() + lb.contacts.size(), 1u);
  EXPECT_EQ(Others(lc), Names{"d"});
  EXPECT_EQ(S().FindObjectByName("d"), nullptr);
  EXPECT_EQ(engine->Triggers().TouchingPairs(), 0u);
}

TEST_F(TriggerTest, CrowdedSpotKeepsEveryPairApart) {
  // Forty spheres on one spot: 780 pairs at once, each begun once.
  std::vector<GameObject*> crowd;
  for (int i = 0; i < 40; ++i) {
    crowd.push_back(&Sphere("s" + std::to_string(i), {0.01f * static_cast<float>(i), 0, 0}, 0.5f));
    Log(*crowd.back());
  }
  Step();
  Step();
  EXPECT_EQ(engine->Triggers().TouchingPairs(), 780u);
  for (GameObject* o : crowd) EXPECT_EQ(Log(*o).contacts.size(), 39u);

  // One leaves and comes back: only its own pairs begin again.
  crowd[7]->GetComponent<SphereCollider>()->SetEnabled(false);
  EXPECT_EQ(engine->Triggers().TouchingPairs(), 741u);
  Step();
  crowd[7]->GetComponent<SphereCollider>()->SetEnabled(true);
  Step();
  EXPECT_EQ(engine->Triggers().TouchingPairs(), 780u);
  EXPECT_EQ(Log(*crowd[7]).contacts.size(), 78u);
  EXPECT_EQ(Log(*crowd[0]).contacts.size(), 40u);
}


// Every contact of a scene of spheres, in the order they were told, into one shared list.
class SharedContactLog : public Component {
 public:
  std::vector<std::pair<std::string, std::string>>* log = nullptr;

 protected:
  void OnContact(Collider& other) override { log->emplace_back(Object().Name(), other.Object().Name()); }
};

TEST_F(TriggerTest, LayersThatMeetNoneAreOutOfTheTestUntilTheyMeetOne) {
  // Forty spheres on one spot, every fourth on a layer that meets none: 30 colliders, 435 pairs.
  constexpr int kLonely = 5;
  TriggerWorld& world = engine->Triggers();
  for (int layer = 0; layer < TriggerWorld::kLayers; ++layer) world.SetMeeting(kLonely, layer, TriggerWorld::Meeting::Never);
  std::vector<GameObject*> crowd;
  for (int i = 0; i < 40; ++i) {
    crowd.push_back(&Sphere("s" + std::to_string(i), {0.01f * static_cast<float>(i), 0, 0}, 0.5f));
    if (i % 4 == 0) crowd.back()->GetComponent<SphereCollider>()->SetLayer(kLonely);
    Log(*crowd.back());
  }
  Step();
  EXPECT_EQ(world.ColliderCount(), 30u);
  EXPECT_EQ(world.TouchingPairs(), 435u);
  EXPECT_TRUE(Log(*crowd[0]).contacts.empty());
  EXPECT_EQ(Log(*crowd[1]).contacts.size(), 29u);
  // Switched off and on, a lonely one stays out.
  crowd[4]->GetComponent<SphereCollider>()->SetEnabled(false);
  crowd[4]->GetComponent<SphereCollider>()->SetEnabled(true);
  Step();
  EXPECT_EQ(world.ColliderCount(), 30u);

  // Its layer meeting the others' now (not itself), the ten join and touch the thirty.
  world.SetMeeting(kLonely, 0, TriggerWorld::Meeting::Always);
  Step();
  EXPECT_EQ(world.ColliderCount(), 40u);
  EXPECT_EQ(world.TouchingPairs(), 435u + 300u);
  EXPECT_EQ(Others(Log(*crowd[0])).size(), 30u);
  EXPECT_EQ(Log(*crowd[1]).contacts.size(), 29u + 10u) << "pairs that went on touching are not told again";
}

// Spheres wandering, standing still for long stretches (so they join the still set and leave it
// again), falling asleep, and switched off and on, step after step. Each step the contacts told
// must be those of a test of every pair against every other, in the order a sweep along Z meets
// them (ties by the order the colliders joined), with each pair's first side first.
//
// Layered, a quarter of them are on each of four layers: 0 meets every layer, 1 none, 2 and 3
// each other always and themselves only while one of the two sleeps. The contacts told are
// those of the unlayered test on pairs of layers that meet as the step tests them.
class WanderingSpheres : public TriggerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WanderingSpheres, OnlyMovingCollidersAreTestedYetEveryContactIsToldInSweepOrder) {
  const bool layered = GetParam();
  using Meeting = TriggerWorld::Meeting;
  if (layered) {
    TriggerWorld& world = engine->Triggers();
    for (int layer = 0; layer < TriggerWorld::kLayers; ++layer) world.SetMeeting(1, layer, Meeting::Never);
    world.SetMeeting(2, 2, Meeting::WhileAsleep);
    world.SetMeeting(3, 3, Meeting::WhileAsleep);
  }
  const auto layerOf = [layered](int i) { return layered ? i % 4 : 0; };
  constexpr int kSpheres = 48;
  constexpr int kSteps = 600;
  std::mt19937 random(5);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  struct Ball {
    GameObject* object;
    SphereCollider* collider;
    int joined;          // the order it last joined the world in
    int restUntil = 0;   // standing still until this step
    int offUntil = -1;   // switched off until this step
    bool asleep = false;
  };
  std::vector<std::pair<std::string, std::string>> told;
  std::vector<Ball> balls;
  int joins = 0;
  for (int i = 0; i < kSpheres; ++i) {
    GameObject& o = Sphere("s" + std::to_string(i), {unit(random) * 12, 0, unit(random) * 12}, 0.3f + 0.5f * unit(random));
    o.AddComponent<SharedContactLog>().log = &told;
    balls.push_back({&o, o.GetComponent<SphereCollider>(), joins++});
    balls.back().collider->SetLayer(layerOf(i));
  }
  const auto meets = [&](int i, int j) {
    switch (engine->Triggers().Meets(layerOf(i), layerOf(j))) {
      case Meeting::Always: return true;
      case Meeting::WhileAsleep: return balls[i].asleep || balls[j].asleep;
      case Meeting::Never: break;
    }
    return false;
  };
  std::set<std::pair<int, int>> touching;  // the reference's pairs, by ball index
  for (int step = 0; step < kSteps; ++step) {
    for (Ball& b : balls) {
      const float roll = unit(random);
      if (b.offUntil == step) {
        b.collider->SetEnabled(true);
        b.joined = joins++;
        b.offUntil = -1;
      } else if (b.offUntil < 0 && roll < 0.004f) {
        b.collider->SetEnabled(false);
        b.offUntil = step + 5;
      }
      if (b.offUntil >= 0) continue;
      if (b.asleep) {
        if (roll > 0.99f) {
          S().SetSleeping(*b.object, false);
          b.asleep = false;
        }
        continue;
      }
      if (roll > 0.995f) {
        S().SetSleeping(*b.object, true);
        b.asleep = true;
        continue;
      }
      if (step < b.restUntil) continue;
      if (roll < 0.02f) b.restUntil = step + 10 + static_cast<int>(unit(random) * 40);
      Vec3 p = b.object->GetTransform().Position() + Vec3{unit(random) - 0.5f, 0, unit(random) - 0.5f} * 0.3f;
      p.x = std::clamp(p.x, 0.0f, 12.0f);
      p.z = std::clamp(p.z, 0.0f, 12.0f);
      b.object->GetTransform().SetPosition(p);
    }
    // The reference: every pair of switched-on spheres, with the very sums the test makes.
    std::vector<int> on;
    for (int i = 0; i < kSpheres; ++i)
      if (balls[i].offUntil < 0) on.push_back(i);
    auto minZ = [&](int i) { return balls[i].object->GetTransform().Position().z - balls[i].collider->radius; };
    auto before = [&](int i, int j) { return minZ(i) < minZ(j) || (minZ(i) == minZ(j) && balls[i].joined < balls[j].joined); };
    std::set<std::pair<int, int>> now;
    size_t meeting = 0;
    std::vector<std::pair<int, int>> begun;
    for (int i : on)
      for (int j : on) {
        if (!before(i, j)) continue;
        const Vec3 d = balls[i].object->GetTransform().Position() - balls[j].object->GetTransform().Position();
        const float reach = balls[i].collider->radius + balls[j].collider->radius;
        if (Dot(d, d) > reach * reach) continue;
        const auto key = std::minmax(i, j);
        now.insert(key);
        if (!meets(i, j)) continue;
        ++meeting;
        if (!touching.count(key)) begun.emplace_back(i, j);
      }
    std::sort(begun.begin(), begun.end(), [&](auto u, auto v) {
      return u.first != v.first ? before(u.first, v.first) : before(u.second, v.second);
    });
    std::vector<std::pair<std::string, std::string>> expected;
    for (auto [i, j] : begun) {
      expected.emplace_back(balls[i].object->Name(), balls[j].object->Name());
      expected.emplace_back(balls[j].object->Name(), balls[i].object->Name());
    }
    touching = now;
    told.clear();
    Step();
    ASSERT_EQ(told, expected) << "step " << step;
    ASSERT_EQ(engine->Triggers().TouchingPairs(), meeting) << "step " << step;
    const auto lonely = static_cast<size_t>(std::count_if(on.begin(), on.end(), [&](int i) { return layerOf(i) == 1; }));
    ASSERT_EQ(engine->Triggers().ColliderCount(), on.size() - lonely) << "step " << step;
    // A switched-off sphere's pairs are dropped: switched on again, they begin anew.
    for (int i = 0; i < kSpheres; ++i)
      if (balls[i].offUntil >= 0) std::erase_if(touching, [i](auto pair) { return pair.first == i || pair.second == i; });
  }
  EXPECT_GT(engine->Triggers().StillCount(), 0u) << "resting and sleeping spheres were kept out of the test";
}

INSTANTIATE_TEST_SUITE_P(Layers, WanderingSpheres, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Layered" : "AllMeet"; });

}  // namespace
}  // namespace qor::engine
