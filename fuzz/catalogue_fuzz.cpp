// The level catalogue loader: any file must either be refused with a message naming the file,
// or give a catalogue that keeps every rule the game relies on without checking, and that lays
// out a level of bounded size. Accepted looks have been baked and walked by the loader; what is
// checked here again is what bounds that bake.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "content/catalogue.h"
#include "content/stage_templates.h"
#include "fuzz_check.h"

namespace {

constexpr const char* kSource = "levels.json";

void CheckRules(const Qor::Content::Catalogue& c) {
  using namespace Qor::Content;
  FUZZ_CHECK(static_cast<int32_t>(c.looks.size()) >= kMinLooks);
  FUZZ_CHECK(static_cast<int32_t>(c.levels.size()) >= kMinLevels);
  for (const LevelEntry& level : c.levels) {
    FUZZ_CHECK(static_cast<int32_t>(level.stages.size()) <= kMaxOrdinaryStages);
    for (const auto& stage : level.stages) {
      FUZZ_CHECK(stage.warriors >= 0 && stage.archers >= 0);
      FUZZ_CHECK(stage.warriors + stage.archers >= 1);
    }
    FUZZ_CHECK(level.finalWarriors >= 0 && level.finalArchers >= 0);
    FUZZ_CHECK(level.finalWarriors + level.finalArchers >= 1 || !level.boss.empty());
    FUZZ_CHECK(level.boss.empty() || level.boss == kBossTemplateName);
    FUZZ_CHECK(level.enemyLevel >= 0 && level.rewardWin >= 0 && level.rewardLose >= 0);
  }
  const int32_t ordinary = c.LargestOrdinaryGroup();
  const int32_t final = c.LargestFinalGroup();
  bool anyBoss = false;
  for (const LevelEntry& level : c.levels) anyBoss = anyBoss || !level.boss.empty();
  for (const StageLook& look : c.looks) {
    FUZZ_CHECK(look.enemyPoints >= ordinary);
    FUZZ_CHECK(look.finalEnemyPoints >= final);
    FUZZ_CHECK(look.playerPlaces >= kLargestArmy);
    FUZZ_CHECK(!anyBoss || look.bossPoint);
    // What the level build lays out stays bounded: objects per stage, and the bake's field.
    FUZZ_CHECK(look.enemyPoints <= kMaxPoints && look.finalEnemyPoints <= kMaxPoints && look.playerPlaces <= kMaxPoints);
    FUZZ_CHECK(!look.name.empty());
    for (const qor::engine::Color& colour : {look.ground, look.edge, look.obstacle})
      for (const float channel : {colour.r, colour.g, colour.b}) FUZZ_CHECK(channel >= 0 && channel <= kMaxColourChannel);
    for (const ObstaclePlacement& o : look.obstacles) {
      FUZZ_CHECK(std::fabs(o.x) <= kMaxCoordinateMetres && std::fabs(o.z) <= kMaxCoordinateMetres);
      for (const float size : {o.w, o.d, o.h}) FUZZ_CHECK(size > 0 && size <= kMaxSizeMetres);
      // Each obstacle stands on its own stage.
      FUZZ_CHECK(std::fabs(o.z) + o.d / 2 <= kStageLength / 2);
    }
    for (const auto* props : {&look.props, &look.finalProps})
      for (const PropPlacement& p : *props) FUZZ_CHECK(std::fabs(p.x) <= kMaxCoordinateMetres && std::fabs(p.z) <= kMaxCoordinateMetres);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Qor::Content::CatalogueResult result = Qor::Content::ParseCatalogue(text, kSource);
  if (!result.ok) {
    FUZZ_CHECK(!result.error.empty());
    FUZZ_CHECK(result.error.rfind(kSource, 0) == 0);
    return 0;
  }
  FUZZ_CHECK(result.error.empty());
  CheckRules(result.catalogue);
  return 0;
}
