// Cost of the end-of-frame commit on a real file: what one frame that saves something pays.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/sqlite_save_store.h"

namespace {

using qor::engine::SqliteSaveStore;

class BenchDir {
 public:
  BenchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qor-bench-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) path_ = made;
  }
  ~BenchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::filesystem::path Save() const { return path_ / "save.db"; }

 private:
  std::filesystem::path path_;
};

// A frame that writes `writes` values, then commits them as one transaction.
void CommitFrame(benchmark::State& state) {
  const int writes = static_cast<int>(state.range(0));
  BenchDir dir;
  auto opened = SqliteSaveStore::Open(dir.Save());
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
  BenchDir dir;
  auto opened = SqliteSaveStore::Open(dir.Save());
  if (!opened.store) {
    state.SkipWithError(opened.message.c_str());
    return;
  }
  for (auto _ : state) opened.store->CommitFrame();
}
BENCHMARK(CommitEmptyFrame);

}  // namespace
