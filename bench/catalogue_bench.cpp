// Reading the shipped level catalogue at start: the file, every rule, and the walk of each stage
// look (a bake of its stages as the levels lay them out, and the paths between their points),
// which is most of it.

#include <benchmark/benchmark.h>

#include <string>

#include "content/catalogue.h"
#include "content/stage_look_check.h"

namespace {

using namespace Qor::Content;

void ShippedCatalogueLoad(benchmark::State& state) {
  const std::string path = DataPath("levels.json");
  for (auto _ : state) {
    const CatalogueResult loaded = LoadCatalogue(path);
    if (!loaded.ok) state.SkipWithError(loaded.error.c_str());
    benchmark::DoNotOptimize(loaded.catalogue.levels.data());
  }
}
// Wall time: the looks are checked on several threads.
BENCHMARK(ShippedCatalogueLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// The walk alone, per look, on the layouts the shipped levels use.
void ShippedLookCheck(benchmark::State& state) {
  const CatalogueResult loaded = LoadCatalogue(DataPath("levels.json"));
  if (!loaded.ok) {
    state.SkipWithError(loaded.error.c_str());
    return;
  }
  LookUse use;
  for (const LevelEntry& l : loaded.catalogue.levels) (l.stages.empty() ? use.finalAlone : use.ordinaryStages) = true;
  const StageLook& look = loaded.catalogue.looks[static_cast<size_t>(state.range(0))];
  for (auto _ : state) {
    if (CheckStageLook(look, use)) state.SkipWithError("the shipped look was refused");
  }
  state.SetLabel(look.name);
}
BENCHMARK(ShippedLookCheck)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
