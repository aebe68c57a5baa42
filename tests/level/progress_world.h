#pragma once
// The real game scene loaded on a given stored progress: the values are written to the save of
// a first run, then a new process starts on that save, as a returning player's would.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "flows/test_world.h"

namespace test {

// Fourteenth level of the shipped catalogue: three ordinary stages and the final one.
inline constexpr int32_t kThreeStageLevel = 13;

using StoredValues = std::vector<std::pair<const char*, int32_t>>;

inline std::string CatalogueFixture(const std::string& name) {
  return std::string(QOR_TEST_FIXTURES) + "/catalogue/" + name;
}

class ProgressWorld : public TestWorld {
 public:
  explicit ProgressWorld(const StoredValues& stored, const std::string& catalogueFixture = "")
      : TestWorld(Options(catalogueFixture)) {
    for (const auto& [key, value] : stored) Save().SetInt(key, value);
    Save().CommitFrame();
    Restart();
  }

 private:
  static Qor::GameOptions Options(const std::string& catalogueFixture) {
    Qor::GameOptions options;
    if (!catalogueFixture.empty()) options.catalogueFile = CatalogueFixture(catalogueFixture);
    return options;
  }
};

}  // namespace test
