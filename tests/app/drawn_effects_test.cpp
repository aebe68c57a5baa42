// The battle's drawn effects and the result panels' entrances on the real scene, collected with
// the null renderer: what is drawn flies, rolls and fades in, while every label `qor drive`
// reports holds its final value from the moment it is announced; and the fullest battle's frame,
// effects and all, stays within its draw calls.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "app/game_probe.h"
#include "app/scene_renderer.h"
#include "content/catalogue.h"
#include "core/save_keys.h"
#include "content/screen_layout.h"
#include "economy/wallet.h"
#include "level/battle_world.h"
#include "screens/result_screen.h"

namespace {

namespace engine = qor::engine;
namespace gfx = qor::engine::gfx;
namespace Keys = Qor::SaveKeys;
namespace Screens = Qor::Content::Screens;
using Qor::App::GameProbe;
using Qor::App::SceneRenderer;

// Holds a world to play in and a scene renderer to collect what it would draw. Tests change the
// world or advance its time, then compare two views of the same moment: the drawn items from
// Collect() and the label texts from Reported(). Time moves only when a test advances it, so the
// delays in the tests are exact points in an effect's course.
class DrawnEffectsTest : public ::testing::Test {
 protected:
  DrawnEffectsTest() : renderer_(gfx::Renderer::CreateNull()), scene_(*renderer_) {}

  // Resets first because assigning alone would build the new world while the old one is still
  // alive, and helpers such as Balance() and test::Enemies() look things up without naming a
  // world.
  void Use(test::Stored stored) {
    world_.reset();
    world_ = test::WorldWith(stored);
  }
  // Gathers the scene as it stands, without advancing time. The result refers to the renderer's
  // own frame, so read it before collecting again.
  const gfx::RenderFrame& Collect() {
    scene_.Collect(world_->GetScene());
    return scene_.Frame();
  }
  // The label's text as the drive's state reports it.
  std::string Reported(const char* label) const {
    return GameProbe(world_->GetGame()).State()["labels"][label]["text"].get<std::string>();
  }
  int32_t Balance() const { return Qor::SceneServices::Find<Qor::Wallet>()->Balance(); }
  // The number drawn for the top bar's coin counter: the text centred where its label stands.
  int64_t DrawnCounter() {
    // Finds the text by place, not by content, since the content is what the tests check. A text
    // at (100, 20) in a box of 40 by 10 has its centre at (120, 25), which must lie within 1 of
    // the label on both axes.
    const engine::Vec3 at = world_->GetScene().FindObjectByName(Screens::kMoneyLabel)->GetTransform().Position();
    for (const gfx::UiItem& item : Collect().ui)
      if (const auto* text = std::get_if<gfx::UiText>(&item)) {
        const engine::Vec2 centre = text->position + text->boxSize * 0.5f;
        if (std::abs(centre.x - at.x) < 1 && std::abs(centre.y - at.y) < 1) return std::stoll(text->text);
      }
    // Not fatal, so the test runs on with -1, which the comparisons that follow then report as
    // well.
    ADD_FAILURE() << "no counter drawn";
    return -1;
  }
  // Matches the whole text, so "+5" isn't found in "+50".
  bool Drawn(const std::string& text) {
    for (const gfx::UiItem& item : Collect().ui)
      if (const auto* t = std::get_if<gfx::UiText>(&item); t && t->text == text) return true;
    return false;
  }
  // Textured rects (icons, flying coins); with `fading`, only those part way through a fade-in.
  int Icons(bool fading = false) {
    // Counts the interface's own icons along with the effects, so tests take a count at rest and
    // subtract it. Fading means an alpha strictly between 0 and 1: an icon fully shown or still
    // invisible is left out.
    int n = 0;
    for (const gfx::UiItem& item : Collect().ui)
      if (const auto* rect = std::get_if<gfx::UiRect>(&item); rect && !rect->texture.IsNone())
        n += !fading || (rect->color.a > 0 && rect->color.a < 1);
    return n;
  }
  // Counts the collected meshes that have no MeshRenderer as their source, which is how the
  // burst's coins show up. Collects first so that the sources belong to the present moment.
  int CoinsInTheField() {
    Collect();
    int n = 0;
    for (const engine::MeshRenderer* source : scene_.MeshSources()) n += source == nullptr;
    return n;
  }

  std::unique_ptr<test::TestWorld> world_ = std::make_unique<test::TestWorld>();
  // Must be declared before scene_, which is built from a reference to it; members are built in
  // this order and destroyed in reverse.
  std::unique_ptr<gfx::Renderer> renderer_;
  SceneRenderer scene_;
};

// Follows one kill through its stages: at 0.3 s the coins are in the field, at 0.6 s some are in
// the air, at 0.95 s the first have landed and at 1.35 s all have. The reported text must hold the
// final balance at each check, whatever the drawn counter shows.
TEST_F(DrawnEffectsTest, AKillsCoinsFlyToTheCounterWhichRollsUpToTheBalanceItAlreadyReports) {
  const int32_t before = Balance();
  const int iconsAtRest = Icons();
  test::Kill(*test::Enemies()[0]);
  const std::string after = std::to_string(before + Qor::BattleController::kCoinsPerKill);
  ASSERT_EQ(Balance(), before + Qor::BattleController::kCoinsPerKill);
  EXPECT_EQ(Reported(Screens::kMoneyLabel), after) << "the label holds the balance from the announcement on";
  EXPECT_EQ(DrawnCounter(), before) << "the coins are still to fly";

  world_->Advance(0.3);
  EXPECT_EQ(CoinsInTheField(), 8) << "the burst pops in the field first";
  EXPECT_TRUE(Drawn("+5")) << "the kill's worth rises";
  EXPECT_EQ(DrawnCounter(), before);

  world_->Advance(0.3);
  const int flying = Icons() - iconsAtRest;
  EXPECT_GT(flying, 0) << "coins on their way to the counter";
  // The sum shows that a coin leaves the field in the same frame as it appears in the interface:
  // one drawn in both places would give 9, one lost between them 7.
  EXPECT_EQ(CoinsInTheField() + flying, 8) << "each coin in the field or in the air, not both";

  world_->Advance(0.35);
  // Strictly between the two balances, so a counter that jumps straight to the total fails.
  const int64_t rolling = DrawnCounter();
  EXPECT_GT(rolling, before) << "the first coins have landed";
  EXPECT_LT(rolling, before + Qor::BattleController::kCoinsPerKill);
  EXPECT_EQ(Reported(Screens::kMoneyLabel), after);

  world_->Advance(0.4);
  EXPECT_EQ(DrawnCounter(), before + Qor::BattleController::kCoinsPerKill) << "every coin is in";
  EXPECT_EQ(Icons(), iconsAtRest);
  EXPECT_EQ(Reported(Screens::kMoneyLabel), after);
}

TEST_F(DrawnEffectsTest, CoinsFlyToTheCounterWhereverTheLayoutPutsIt) {
  // The counter moved to the lower left: the coins about to land are there, not at the top bar.
  engine::GameObject* counter = world_->GetScene().FindObjectByName(Screens::kMoneyLabel);
  const engine::Vec3 old = counter->GetTransform().Position();
  const engine::Vec2 moved{60, 900};
  // Only x and y change; the depth stays as the layout set it.
  counter->GetTransform().SetPosition({moved.x, moved.y, old.z});
  const int iconsAtRest = Icons();
  test::Kill(*test::Enemies()[0]);
  world_->Advance(0.78);  // the first coins are a few frames from landing
  // Icons up to 30 wide are taken for coins, and those less than 120 from the moved counter are
  // near. A centre at (100, 830) is 40 and 70 away from (60, 900), about 81 in all, and counts.
  int near = 0, flying = 0;
  for (const gfx::UiItem& item : Collect().ui)
    if (const auto* rect = std::get_if<gfx::UiRect>(&item); rect && !rect->texture.IsNone() && rect->size.x <= 30) {
      const engine::Vec2 centre = rect->position + rect->size * 0.5f;
      ++flying;
      near += std::hypot(centre.x - moved.x, centre.y - moved.y) < 120;
    }
  // Shows that there are more icons than at rest, so coins really are in the air when the
  // distances are judged.
  ASSERT_GT(Icons() - iconsAtRest, 0);
  EXPECT_GT(near, 0) << "of " << flying << " small icons";
}

TEST_F(DrawnEffectsTest, AHitFlashesEveryPartOfTheUnitAndPuffsThenFades) {
  Qor::Fighter& hit = *test::Enemies()[0];
  // The frame's meshes and MeshSources() run in parallel, so index i names the same mesh in both.
  // Each flashing mesh is credited to the fighter found among its object's parents; meshes without
  // a source belong to no unit and are skipped.
  const auto look = [&] {
    Collect();
    std::pair<int, int> flashed{0, 0};  // the unit's parts that flash, and those of others
    for (size_t i = 0; i < scene_.MeshSources().size(); ++i) {
      const engine::MeshRenderer* source = scene_.MeshSources()[i];
      if (!source || scene_.Frame().meshes[i].flash <= 0) continue;
      (source->Object().GetComponentInParent<Qor::Fighter>() == &hit ? flashed.first : flashed.second) += 1;
    }
    return flashed;
  };
  const size_t uiAtRest = Collect().ui.size();
  int parts = 0;
  // Reads the sources left by the Collect() just above. More than one part is required below, or
  // "every part" would prove nothing.
  for (const engine::MeshRenderer* source : scene_.MeshSources())
    parts += source && source->Object().GetComponentInParent<Qor::Fighter>() == &hit;
  ASSERT_GT(parts, 1);
  EXPECT_EQ(look(), std::make_pair(0, 0));

  // One point of damage must leave the unit alive, or its death would bring effects of its own.
  // The flash is checked before any time passes.
  hit.TakeDamage(1);
  ASSERT_FALSE(hit.IsDead());
  EXPECT_EQ(look(), std::make_pair(parts, 0)) << "the whole unit flashes, no other";
  EXPECT_GT(Collect().ui.size(), uiAtRest) << "a puff where the hit landed";
  world_->Advance(0.4);
  EXPECT_EQ(look(), std::make_pair(0, 0));
  // The health bar accounts for three interface items; anything beyond them would be a puff that
  // hasn't gone.
  EXPECT_EQ(Collect().ui.size(), uiAtRest + 3) << "only the health bar the hit brought up stays";
}

// Checks the entrance at 0.1, 0.45, 0.6 and 1.6 s after the win. These points depend on the
// panel's timing, so a change to its pace means new delays here.
TEST_F(DrawnEffectsTest, TheVictoryPanelGrowsInStarByStarWhileItsRewardIsReportedWhole) {
  Use({{Keys::kCurrentStage, 1}});
  ASSERT_EQ(world_->Press("StartBattleButton"), engine::PressOutcome::Pressed);
  test::KillAll(test::Enemies());
  ASSERT_TRUE(world_->Shown(Screens::kVictory));
  const std::string reward = "+" + std::to_string(Qor::SceneServices::Find<Qor::ResultScreen>()->WinReward());
  EXPECT_EQ(Reported(Screens::kWinRewardLabel), reward);

  world_->Advance(0.1);
  // Starts at 0, so a title that isn't drawn at all fails the first check below.
  float titleAlpha = 0;
  for (const gfx::UiItem& item : Collect().ui)
    if (const auto* t = std::get_if<gfx::UiText>(&item); t && t->text == "VICTORY") titleAlpha = t->color.a;
  EXPECT_GT(titleAlpha, 0) << "the card fades in";
  EXPECT_LT(titleAlpha, 1);
  EXPECT_TRUE(Drawn("+0")) << "the reward has yet to count up";

  world_->Advance(0.35);
  EXPECT_EQ(Icons(true), 1) << "the first star lands alone";
  world_->Advance(0.15);
  // The kills' own "+5" texts may still be rising, so that text is passed over when the reward is
  // looked for. The leading plus is cut off before the number is read.
  int64_t shown = 0;
  for (const gfx::UiItem& item : Collect().ui)
    if (const auto* t = std::get_if<gfx::UiText>(&item); t && t->text.starts_with("+") && t->text != "+5") shown = std::stoll(t->text.substr(1));
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, std::stoll(reward.substr(1))) << "the reward counting up";
  EXPECT_EQ(Reported(Screens::kWinRewardLabel), reward);

  world_->Advance(1.0);
  EXPECT_TRUE(Drawn(reward));
  EXPECT_EQ(Icons(true), 0) << "every star has landed";
  EXPECT_EQ(Reported(Screens::kWinRewardLabel), reward);
}

TEST_F(DrawnEffectsTest, TheFullestBattlesFrameStaysWithinSixtyDrawCalls) {
  // The army of 55 on the final stage of the level with the largest final group.
  const Qor::Content::CatalogueResult loaded = Qor::Content::LoadCatalogue(Qor::Content::DataPath("levels.json"));
  ASSERT_FALSE(loaded.catalogue.levels.empty());
  size_t level = 0;
  for (size_t i = 0; i < loaded.catalogue.levels.size(); ++i) {
    // Pairs compare by their first member, then their second: a boss level with 5 warriors and 3
    // archers gives (true, 8) and beats (false, 30). On a tie the earlier level stays.
    const auto size = [&](size_t l) {
      const Qor::Content::LevelEntry& e = loaded.catalogue.levels[l];
      return std::make_pair(!e.boss.empty(), e.finalWarriors + e.finalArchers);
    };
    if (size(i) > size(level)) level = i;
  }
  // The number of completed levels equals the zero-based index of the level to play next, so the
  // index is stored as it is. The army is 35 warriors and 20 archers.
  Use({{Keys::kCompletedLevels, static_cast<int32_t>(level)},
       {Keys::kCurrentStage, static_cast<int32_t>(loaded.catalogue.levels[level].stages.size())},
       {Keys::kWarriorCount, 35},
       {Keys::kArcherCount, 20},
       {Keys::kTutorialDone, 1}});
  ASSERT_EQ(world_->Press("StartBattleButton"), engine::PressOutcome::Pressed);
  // The wait below ends once three or more enemies are gone. It adds 3 to the present count
  // because subtracting from an unsigned size could wrap round.
  const size_t enemies = test::Enemies().size();
  // Mid-battle: hits flashing and puffing, bodies falling, coins in the air.
  ASSERT_TRUE(world_->Until([&] { return test::Enemies().size() + 3 <= enemies; }, 30));
  world_->Advance(0.6);
  // Renders instead of only collecting, since the draw calls are counted by the renderer.
  scene_.Render(world_->GetScene());
  EXPECT_LE(renderer_->LastStats().drawCalls, 60) << "mid-battle";
  // The victory as its panel grows in, with the last enemies' coins flying.
  test::KillAll(test::Enemies());
  ASSERT_TRUE(world_->Shown(Screens::kVictory));
  world_->Advance(0.5);
  scene_.Render(world_->GetScene());
  EXPECT_LE(renderer_->LastStats().drawCalls, 60) << "at the victory";
}

}  // namespace
