// Every name the kind and purchase tables give is one that exists, and a row that names what
// does not exist stops the start with a message naming the row, the field and the name.

#include "content/content_check.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/game.h"
#include "content/content_names.h"
#include "content/game_sounds.h"
#include "content/purchases.h"
#include "content/unit_kinds.h"
#include "platform/sound_source.h"

namespace Qor::Content {
namespace {

TEST(ContentNames, TheShippedTablesNameOnlyWhatExists) { EXPECT_EQ(CheckContentNames(), ""); }

// Every name of a list, as the message gives them.
template <size_t N>
std::string Known(const std::array<std::string_view, N>& list) {
  std::string names;
  for (const std::string_view name : list) names += (names.empty() ? "" : ", ") + std::string(name);
  return names;
}

TEST(ContentNames, ARowNamingWhatDoesNotExistIsRefusedByName) {
  struct Case {
    const char* name;
    std::function<void(std::vector<UnitKind>&, std::vector<Purchase>&)> change;
    std::string message;
  };
  const Case cases[] = {
      {"unknown sound", [](auto& k, auto&) { k[0].attackSound = "trumpet"; },
       "unit kind 'warrior': field 'attackSound': no sound named 'trumpet' (known: " + Known(kSoundNames) + ")"},
      {"unknown particle", [](auto& k, auto&) { k[1].shotParticle = "spark"; },
       "unit kind 'archer': field 'shotParticle': no particle effect named 'spark' (known: " + Known(kParticleKinds) + ")"},
      {"ranged without a shot", [](auto& k, auto&) { k[1].shotParticle = nullptr; },
       "unit kind 'archer': field 'shotParticle': a ranged kind needs the effect its shots show"},
      {"unknown weapon", [](auto& k, auto&) { k[1].weaponMesh = "sling"; },
       "unit kind 'archer': field 'weaponMesh': no carried weapon named 'sling'"},
      {"unknown icon", [](auto&, auto& p) { p[2].icon = "axe"; },
       "purchase 'UpgradeWarriors': field 'icon': no icon named 'axe' (known: " + Known(kIconNames) + ")"},
      {"unknown kind", [](auto&, auto& p) { p[1].kind = 7; }, "purchase 'BuyArcher': field 'kind': no unit kind 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<UnitKind> kinds(kUnitKinds.begin(), kUnitKinds.end());
    std::vector<Purchase> purchases(kPurchases.begin(), kPurchases.end());
    c.change(kinds, purchases);
    EXPECT_EQ(CheckContentNames(kinds, purchases), c.message);
  }
}

// What the templates and the screens name (the recipe's own sounds, not the tables') exists too.
TEST(ContentNames, EverySoundSourceOfTheGameSceneNamesASound) {
  auto started = Game::Start(GameOptions{});
  ASSERT_TRUE(started.game) << started.error;
  std::vector<qor::engine::SoundSource*> sources;
  started.game->GetScene().FindAllActive(sources);
  ASSERT_FALSE(sources.empty());
  for (const qor::engine::SoundSource* source : sources)
    EXPECT_TRUE(FindSound(source->sound).has_value()) << source->Object().Name() << " plays '" << source->sound << "'";
}

}  // namespace
}  // namespace Qor::Content
