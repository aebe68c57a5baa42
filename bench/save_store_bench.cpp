// Cost of the end-of-frame commit on a real file: what one frame that saves something pays.

#include <benchmark/benchmark.h>

#include <string>

#include "../tests/platform/temp_dir.h"
#include "platform/sqlite_save_store.h"

namespace {

using qor::test::TempDir;
using qor::engine::SqliteSaveStore;

// A frame that writes `writes` values, then commits them as one transaction.
void CommitFrame(benchmark::State& state) {
  const int writes = static_cast<int>(state.range(0));
  TempDir dir;
  auto opened = SqliteSaveStore::Open(dir / "save.db");
  if (!opened.store) {
    state.SkipWithError(opened.message.c_str());
    return;
  }
  SqliteSaveStore& store = *opened.store;
  int32_t value = 0;
  for (auto _ : state) {
    ++value;
    for (int i = 0; i < writes; ++i) store.SetInt(i == 0 ? "Coins" : "Value" + std::to_string(i), value);
    store.CommitFrame();
  }
  state.SetItemsProcessed(state.iterations() * writes);
}
BENCHMARK(CommitFrame)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

// A frame that saves nothing must cost nothing.
void CommitEmptyFrame(benchmark::State& state) {
  TempDir dir;
  auto opened = SqliteSaveStore::Open(dir / "save.db");
  if (!opened.store) {
    state.SkipWithError(opened.message.c_str());
    return;
  }
  for (auto _ : state) opened.store->CommitFrame();
}
BENCHMARK(CommitEmptyFrame);

}  // namespace
