/*
 * Checks the order in which the engine wakes, enables, starts, runs, disables and destroys
 * components, and when references to destroyed ones turn to none. Probe components write a line to
 * a shared trace in each callback, and a test compares the trace with the expected order. The
 * fixture builds an engine with one scene, loads it at once and then steps it by sixtieths of a
 * second. Tests take the trace out between steps, so each comparison sees just what happened since
 * the last one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/memory_save_store.h"

namespace qor::engine {
namespace {

// Points at the running test's trace. It is null between tests, so callbacks from an engine
// destroyed after TearDown are dropped instead of written.
std::vector<std::string>* g_trace = nullptr;

void Trace(std::string line) {
  if (g_trace) g_trace->push_back(std::move(line));
}

// Records its callbacks under its label and then runs the matching hook, if one is set. The line
// is written before the hook runs, so whatever the hook causes appears after it in the trace.
class Probe : public Component {
 public:
  // Inside the initialiser's brackets, label means the parameter, which hides the member of the
  // same name.
  explicit Probe(std::string label) : label(std::move(label)) {}
  std::string label;
  std::function<void(Probe&)> onWake, onEnable, onStart, onFrame, onDestroyed;

 protected:
  void OnWake() override { Trace(label + ".wake"); if (onWake) onWake(*this); }
  void OnEnable() override { Trace(label + ".enable"); if (onEnable) onEnable(*this); }
  void OnStart() override { Trace(label + ".start"); if (onStart) onStart(*this); }
  void OnFrame(float) override { Trace(label + ".frame"); if (onFrame) onFrame(*this); }
  void OnDisable() override { Trace(label + ".disable"); }
  void OnDestroyed() override { Trace(label + ".destroyed"); if (onDestroyed) onDestroyed(*this); }
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { g_trace = &trace; }
  void TearDown() override { g_trace = nullptr; }

  // When this returns, the recipe has run and the active components have been woken, enabled and
  // started; no frame has run yet.
  void Build(SceneRecipe recipe) {
    engine = std::make_unique<Engine>(std::make_shared<MemorySaveStore>(), std::vector<SceneRecipe>{std::move(recipe)});
    engine->LoadSceneNow(0);
  }
  void Frame() { engine->Tick(1.0 / 60.0); }
  // Leaves the trace empty for the next step.
  std::vector<std::string> TakeTrace() { return std::exchange(trace, {}); }

  std::vector<std::string> trace;
  std::unique_ptr<Engine> engine;
};

// A component is enabled right after its own wake, before the next one wakes, while starts wait
// until the whole scene is awake. A start may therefore rely on other active components being
// awake.
TEST_F(LifecycleTest, WakeAndEnableObjectByObjectThenEveryStartBeforeTheFirstFrame) {
  Build([](Scene& s) {
    auto& a = s.CreateObject("a");
    a.AddComponent<Probe>("a1");
    a.AddComponent<Probe>("a2");
    s.CreateObject("b").AddComponent<Probe>("b1");
  });
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"a1.wake", "a1.enable", "a2.wake", "a2.enable", "b1.wake",
                                                   "b1.enable", "a1.start", "a2.start", "b1.start"}));
  Frame();
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"a1.frame", "a2.frame", "b1.frame"}));
}

TEST_F(LifecycleTest, LaterObjectsEnableSeesEarlierObjectWoken) {
  bool firstWasAwake = false;
  Build([&](Scene& s) {
    auto& first = s.CreateObject("first").AddComponent<Probe>("first");
    auto& second = s.CreateObject("second").AddComponent<Probe>("second");
    // The hook runs after the recipe has returned, when its local variables are gone, so the
    // reference to the first probe is held by value.
    second.onEnable = [&, ref = Ref<Probe>(first)](Probe&) {
      firstWasAwake = std::find(trace.begin(), trace.end(), "first.wake") != trace.end() && ref;
    };
  });
  EXPECT_TRUE(firstWasAwake);
}

TEST_F(LifecycleTest, InactiveObjectWakesWhenFirstActivatedAndHiddenParentDisablesChildren) {
  GameObject* panel = nullptr;
  Build([&](Scene& s) {
    panel = &s.CreateObject("panel");
    panel->AddComponent<Probe>("panel");
    s.CreateObject("child", &panel->GetTransform()).AddComponent<Probe>("child");
    // The probes are already added at this point, yet nothing may have woken: waking comes after
    // the recipe. The child is active itself and is held back by its parent alone.
    panel->SetActive(false);
  });
  EXPECT_TRUE(TakeTrace().empty());
  panel->SetActive(true);
  // Activation wakes and enables at once, parent before child, but the start waits for the next
  // frame.
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"panel.wake", "panel.enable", "child.wake", "child.enable"}));
  Frame();
  auto frame = TakeTrace();
  EXPECT_EQ(frame.front(), "panel.start");
  panel->SetActive(false);
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"panel.disable", "child.disable"}));
  panel->SetActive(true);
  // Waking happens once, so the second activation only enables.
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"panel.enable", "child.enable"}));
}

// Once the scene is loaded, objects wake inside the call that creates them, so Instantiate returns
// a prefab whose components are already enabled. Their starts come at the beginning of the next
// frame.
TEST_F(LifecycleTest, RuntimeCreationWakesAndEnablesInsideCreationAndStartsBeforeNextFrame) {
  Build([](Scene& s) { s.CreateObject("root"); });
  TakeTrace();
  Prefab prefab{"unit", [](Scene& s) -> GameObject& {
                  auto& o = s.CreateObject("unit");
                  o.AddComponent<Probe>("unit");
                  s.CreateObject("unit-child", &o.GetTransform()).AddComponent<Probe>("unit-child");
                  return o;
                }};
  GameObject& made = engine->GetScene().Instantiate(prefab, {1, 2, 3}, Quat{});
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"unit.wake", "unit.enable", "unit-child.wake", "unit-child.enable"}));
  EXPECT_EQ(made.GetTransform().Position(), (Vec3{1, 2, 3}));
  // The child was given no offset of its own, so it stands where its parent was placed.
  EXPECT_EQ(made.GetTransform().Children()[0]->Position(), (Vec3{1, 2, 3}));
  Frame();
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"unit.start", "unit-child.start", "unit.frame", "unit-child.frame"}));
}

TEST_F(LifecycleTest, ObjectCreatedDuringFrameStartsBeforeItsFirstFrame) {
  Build([](Scene& s) {
    auto& spawner = s.CreateObject("spawner").AddComponent<Probe>("spawner");
    spawner.onFrame = [](Probe& p) {
      // The frame count is still 0 during the first frame, so just one object is made.
      if (p.GetEngine().GetTime().frameCount == 0) p.GetScene().CreateObject("late").AddComponent<Probe>("late");
    };
  });
  TakeTrace();
  Frame();
  // The new object wakes inside the spawner's frame but gets no frame of its own yet, since it has
  // not started. In the next frame its start comes before any frame callback, even the older
  // spawner's.
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"spawner.frame", "late.wake", "late.enable"}));
  Frame();
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"late.start", "spawner.frame", "late.frame"}));
}

TEST_F(LifecycleTest, DestroyNowIsSkippedByTheWakePassAndRefsTestNone) {
  Ref<Probe> victim;
  Build([&](Scene& s) {
    auto& killer = s.CreateObject("killer").AddComponent<Probe>("killer");
    auto& v = s.CreateObject("victim").AddComponent<Probe>("victim");
    victim = &v;
    // The killer was created first and wakes first, so the victim is gone before its turn. The
    // hook uses the test's own reference, which outlives the recipe.
    killer.onWake = [&](Probe& p) { p.GetScene().DestroyNow(victim->Object()); };
  });
  EXPECT_TRUE(victim.IsNone());
  const auto t = TakeTrace();
  EXPECT_EQ(std::count(t.begin(), t.end(), "victim.wake"), 0);
  EXPECT_EQ(std::count(t.begin(), t.end(), "victim.start"), 0);
}

TEST_F(LifecycleTest, DestructionRunsInTwoPhasesWithChildrenGoingWithTheirParent) {
  Ref<Probe> parentProbe, childProbe;
  // Starts as true so that the test also fails if the hook below never runs.
  bool childResolvedDuringTeardown = true;
  Build([&](Scene& s) {
    auto& parent = s.CreateObject("parent");
    parentProbe = &parent.AddComponent<Probe>("parent");
    childProbe = &s.CreateObject("child", &parent.GetTransform()).AddComponent<Probe>("child");
  });
  Probe* childRaw = childProbe.Get();
  // Runs in the parent's destroyed callback, which comes before the child's. The child's reference
  // must test none even so, because references are cut before the callbacks of the second phase.
  parentProbe->onDestroyed = [&](Probe&) { childResolvedDuringTeardown = childProbe.Get() != nullptr; };
  TakeTrace();
  engine->GetScene().Destroy(parentProbe->Object());
  EXPECT_TRUE(parentProbe) << "end-of-frame destruction waits for the end of the frame";
  Frame();
  EXPECT_TRUE(parentProbe.IsNone());
  EXPECT_TRUE(childProbe.IsNone());
  EXPECT_FALSE(childResolvedDuringTeardown) << "refs test none while teardown runs";
  (void)childRaw;
  const auto t = TakeTrace();
  // The frame itself also left lines, so only the last four are compared. Both disables come
  // before the first destroyed callback, which shows the two phases.
  const std::vector<std::string> tail(t.end() - 4, t.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"parent.disable", "child.disable", "parent.destroyed", "child.destroyed"}));
  EXPECT_EQ(engine->GetScene().ObjectCount(), 0u);
}

TEST_F(LifecycleTest, DelayedDestroyHappensInTheFirstFrameAtOrPastTheDelay) {
  Ref<GameObject> object;
  Build([&](Scene& s) { object = &s.CreateObject("coin"); });
  engine->GetScene().Destroy(*object, 0.5);
  int frames = 0;
  // The limit of 100 ends the loop if the object is never destroyed. At 60 frames a second a delay
  // of 0.5 s is reached in frame 30.
  while (object && frames < 100) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(frames, 30);
}

class Counter : public Component {
 public:
  int ticks = 0;
  int calls = 0;
  void Ping() { ++calls; }
  // Has no end of its own: it counts a tick about every 0.1 s until its host is destroyed.
  Routine Count() {
    for (;;) {
      co_await Wait(0.1);
      ++ticks;
    }
  }
};

// Hiding an object must not pause its routines or delayed calls, while destroying it must end
// them.
TEST_F(LifecycleTest, RoutinesAndDelayedCallsEndWithTheirHostButNotWhenHidden) {
  Ref<Counter> counter;
  Build([&](Scene& s) { counter = &s.CreateObject("host").AddComponent<Counter>(); });
  counter->StartRoutine(counter->Count());
  counter->RunLater(&Counter::Ping, 0.25f);
  counter->Object().SetActive(false);
  for (int i = 0; i < 30; ++i) Frame();  // 0.5 s
  EXPECT_EQ(counter->calls, 1);
  // Half a second holds five waits of 0.1 s at best. Four are enough here, because a wait can end
  // a frame late when the times do not add up exactly.
  EXPECT_GE(counter->ticks, 4);
  counter->RunLater(&Counter::Ping, 0.25f);
  engine->GetScene().Destroy(counter->Object());
  Frame();
  EXPECT_EQ(engine->Routines().Count(), 0u);
  // Runs past the 0.25 s of the second delayed call, so a call that outlived its host would come
  // due here.
  for (int i = 0; i < 30; ++i) Frame();
}

TEST_F(LifecycleTest, ReloadKeepsOnlyPersistentObjectsAndOldRefsTestNone) {
  int builds = 0;
  Ref<GameObject> kept, scenery;
  engine = std::make_unique<Engine>(std::make_shared<MemorySaveStore>(), std::vector<SceneRecipe>{[&](Scene& s) {
                                      ++builds;
                                      scenery = &s.CreateObject("scenery");
                                      // The reference survives the reload with its object, so the
                                      // second run of the recipe does not make another gate.
                                      if (!kept) {
                                        kept = &s.CreateObject("gate");
                                        s.KeepAcrossLoads(*kept);
                                      }
                                    }});
  engine->LoadSceneNow(0);
  // A copy is needed because the recipe points scenery at the new object when it runs again.
  Ref<GameObject> firstScenery = scenery;
  engine->LoadScene(0);
  EXPECT_TRUE(firstScenery) << "a load waits for the end of the frame";
  Frame();
  EXPECT_EQ(builds, 2);
  EXPECT_TRUE(firstScenery.IsNone());
  EXPECT_TRUE(kept);
  EXPECT_TRUE(scenery);
  // The two objects are the kept gate and the newly built scenery.
  EXPECT_EQ(engine->GetScene().ObjectCount(), 2u);
  EXPECT_EQ(engine->SceneLoads(), 2);
}

TEST_F(LifecycleTest, FindActiveSeesOnlyActiveObjectsAndGetComponentInParentWalksUp) {
  GameObject* hidden = nullptr;
  GameObject* leaf = nullptr;
  Build([&](Scene& s) {
    hidden = &s.CreateObject("hidden");
    hidden->AddComponent<Counter>();
    hidden->SetActive(false);
    auto& root = s.CreateObject("root");
    root.AddComponent<Probe>("root");
    // The middle object has no probe, so the search has to climb two levels to find the root's.
    leaf = &s.CreateObject("leaf", &s.CreateObject("mid", &root.GetTransform()).GetTransform());
  });
  EXPECT_EQ(engine->GetScene().FindActive<Counter>(), nullptr);
  hidden->SetActive(true);
  EXPECT_NE(engine->GetScene().FindActive<Counter>(), nullptr);
  ASSERT_NE(leaf->GetComponentInParent<Probe>(), nullptr);
  EXPECT_EQ(leaf->GetComponentInParent<Probe>()->label, "root");
  // The scene does have a Counter, but not on an ancestor of the leaf, so the search must find
  // none.
  EXPECT_EQ(leaf->GetComponentInParent<Counter>(), nullptr);
}

TEST_F(LifecycleTest, SingleComponentDestroyLeavesItsObject) {
  Ref<Probe> probe;
  Ref<GameObject> object;
  Build([&](Scene& s) {
    object = &s.CreateObject("o");
    probe = &object->AddComponent<Probe>("p");
  });
  // Given a component instead of an object, Destroy removes just that component at the end of the
  // frame.
  engine->GetScene().Destroy(*probe);
  Frame();
  EXPECT_TRUE(probe.IsNone());
  EXPECT_TRUE(object);
  EXPECT_EQ(object->GetComponent<Probe>(), nullptr);
}

}  // namespace
}  // namespace qor::engine
