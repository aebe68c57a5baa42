// Trigger contacts of a battle: one physics step's test of every live collider, with the two
// capsules each unit carries (its contact collider and the inner one), for crowds from 20 to
// 220 units mingled as in a melee. The sort-and-sweep broad phase should keep the cost close to
// linear in the number of units; the all-pairs count beside it is what a naive test would pay.
// Still colliders are kept out of the test's work, which the mostly still crowd shows. With the
// units' layers (inner colliders meeting none, a side meeting itself only while one sleeps) only
// the pairs that matter are looked at, which the layered crowd shows beside the unlayered one.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "platform/collider.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/memory_save_store.h"
#include "units/contact_layers.h"


namespace {

namespace engine = qor::engine;
using engine::Vec3;

class ContactCounter : public engine::Component {
 public:
  int64_t contacts = 0;

 protected:
  void OnContact(engine::Collider&) override { ++contacts; }
};

struct Crowd {
  std::unique_ptr<engine::Engine> engine;
  std::vector<engine::GameObject*> units;
};

// `count` units with the templates' colliders, scattered over a band 20 m wide at a melee's
// density (about 2 m2 each), half of each side; `layered`: on the units' layers.
Crowd MakeCrowd(int count, bool layered) {
  Crowd crowd;
  crowd.engine = std::make_unique<engine::Engine>(std::make_shared<engine::MemorySaveStore>(),
                                                  std::vector<engine::SceneRecipe>{[](engine::Scene&) {}});
  crowd.engine->LoadSceneNow(0);
  engine::Scene& scene = crowd.engine->GetScene();
  if (layered) Qor::ContactLayers::Configure(crowd.engine->Triggers());
  std::mt19937 random(7);
  const float depth = static_cast<float>(count) * 2.0f / 20.0f;
  std::uniform_real_distribution<float> x(-10, 10), z(0, depth);
  for (int i = 0; i < count; ++i) {
    engine::GameObject& unit = scene.CreateObject("Unit");
    unit.SetTag(i % 2 ? "EnemyUnit" : "PlayerUnit");
    unit.GetTransform().SetPosition({x(random), 0, z(random)});
    auto& contact = unit.AddComponent<engine::CapsuleCollider>();
    contact.radius = 0.55f;
    contact.height = 1.8f;
    contact.center = {0, 0.9f, 0};
    if (layered) contact.SetLayer(i % 2 ? Qor::ContactLayers::kEnemyUnit : Qor::ContactLayers::kPlayerUnit);
    unit.AddComponent<ContactCounter>();
    engine::GameObject& inner = scene.CreateObject("Inner", &unit.GetTransform());
    auto& innerCollider = inner.AddComponent<engine::CapsuleCollider>();
    innerCollider.radius = 0.3f;
    innerCollider.height = 1.7f;
    innerCollider.center = {0, 0.85f, 0};
    if (layered) innerCollider.SetLayer(Qor::ContactLayers::kInner);
    crowd.units.push_back(&unit);
  }
  return crowd;
}

// Every `moverEvery`-th unit drifts; the rest stand still, as most of a level's units do.
void RunTriggerStep(benchmark::State& state, int moverEvery, bool layered = false) {
  if (engine::Engine::CurrentOrNull()) {
    state.SkipWithError("another engine is alive in this process; run with --benchmark_filter=TriggerStep");
    return;
  }
  const int count = static_cast<int>(state.range(0));
  Crowd crowd = MakeCrowd(count, layered);
  engine::TriggerWorld& triggers = crowd.engine->Triggers();
  // Units drift a little every step, so pairs keep beginning and ending as in a fight.
  std::vector<Vec3> drift;
  std::mt19937 random(11);
  std::uniform_real_distribution<float> d(-0.04f, 0.04f);
  for (int i = 0; i < count; ++i) drift.push_back({d(random), 0, d(random)});
  int64_t steps = 0;
  size_t touching = 0;
  for (auto _ : state) {
    for (int i = 0; i < count; i += moverEvery) {
      engine::Transform& t = crowd.units[i]->GetTransform();
      const float sign = (steps / 50) % 2 ? -1.0f : 1.0f;
      t.SetPosition(t.Position() + drift[i] * sign);
    }
    triggers.AfterPhysicsStep(0.02f);
    touching += triggers.TouchingPairs();
    ++steps;
  }
  int64_t contacts = 0;
  for (engine::GameObject* unit : crowd.units) contacts += unit->GetComponent<ContactCounter>()->contacts;
  const double colliders = static_cast<double>(triggers.ColliderCount());
  state.counters["colliders"] = colliders;
  state.counters["touching_pairs"] = static_cast<double>(touching) / static_cast<double>(std::max<int64_t>(steps, 1));
  state.counters["contacts_per_step"] = static_cast<double>(contacts) / static_cast<double>(std::max<int64_t>(steps, 1));
  state.counters["all_pairs"] = colliders * (colliders - 1) / 2;
  state.counters["ns_per_collider"] =
      benchmark::Counter(colliders, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void TriggerStep(benchmark::State& state) { RunTriggerStep(state, 1); }
BENCHMARK(TriggerStep)->Arg(20)->Arg(55)->Arg(110)->Arg(220)->Unit(benchmark::kMicrosecond);

// A fifth of the units move: the still ones join the still set and cost little more than being
// there, so this should come well under the figure of everyone moving.
void TriggerStepMostlyStill(benchmark::State& state) { RunTriggerStep(state, 5); }
BENCHMARK(TriggerStepMostlyStill)->Arg(220)->Unit(benchmark::kMicrosecond);

// The same melee on the units' layers: a quarter of the collider pairs are contact against
// contact, and only the half of those across the sides are measured.
void TriggerStepLayered(benchmark::State& state) { RunTriggerStep(state, 1, true); }
BENCHMARK(TriggerStepLayered)->Arg(20)->Arg(55)->Arg(110)->Arg(220)->Unit(benchmark::kMicrosecond);

}  // namespace
