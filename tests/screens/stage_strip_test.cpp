/*
 * Checks the row of stage icons apart from the rest of the game, in an engine whose only scene
 * holds a container and the strip. SetUp loads that scene, and its recipe fills in the strip's
 * settings and the pointer the tests use. The tests then call BuildIcons to create icons and
 * ShowCurrent to recolour them, in that order, since ShowCurrent creates none. Results are read
 * from the icons' own colours.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/memory_save_store.h"
#include "platform/ui.h"
#include "screens/stage_strip.h"

namespace {

namespace engine = qor::engine;
using engine::Color;

// The three colours differ, so an icon's state can be read from its colour alone. The strip is
// handed only the first two; an icon in the third still looks as the template made it.
const Color kPassed{1, 0.8f, 0.2f, 1};
const Color kCurrent{1, 1, 1, 1};
const Color kAhead{0.3f, 0.3f, 0.4f, 1};  // the template's own colour

// The strip alone in a scene, with a container that is moved and scaled so that copying the
// world placement would show.
class StageStrip : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = std::make_unique<engine::Engine>(std::make_shared<engine::MemorySaveStore>(),
                                               std::vector<engine::SceneRecipe>{[this](engine::Scene& s) {
                                                 // This body runs when the scene is loaded, not when
                                                 // the engine is constructed, so strip stays null
                                                 // until then.
                                                 engine::GameObject& row = s.CreateObject("Row");
                                                 row.GetTransform().SetPosition({120, 40, 0});
                                                 row.GetTransform().SetLocalScale({2, 2, 2});
                                                 strip = &s.CreateObject("Strip").AddComponent<Qor::StageStrip>();
                                                 strip->iconParent = &row.GetTransform();
                                                 strip->passedColour = kPassed;
                                                 strip->currentColour = kCurrent;
                                                 strip->iconTemplate = std::make_shared<engine::Prefab>(
                                                     engine::Prefab{"Icon", [](engine::Scene& scene) -> engine::GameObject& {
                                                       engine::GameObject& icon = scene.CreateObject("Icon");
                                                       // The image must be there because Colours() reads
                                                       // each icon's colour.
                                                       icon.AddComponent<engine::Image>().color = kAhead;
                                                       return icon;
                                                     }});
                                               }});
    engine_->LoadSceneNow(0);
  }
  // One colour per icon in strip order, so a comparison checks the number of icons as well.
  std::vector<Color> Colours() const {
    std::vector<Color> out;
    for (const auto& icon : strip->Icons()) out.push_back(icon->color);
    return out;
  }

  std::unique_ptr<engine::Engine> engine_;
  // Owned by the scene inside engine_, so it is valid only while that scene stays loaded.
  Qor::StageStrip* strip = nullptr;
};

TEST_F(StageStrip, BuildIconsMakesOneIconPerStageAtTheContainersOrigin) {
  strip->BuildIcons(4);
  ASSERT_EQ(strip->Icons().size(), 4u);
  for (const auto& icon : strip->Icons()) {
    engine::Transform& t = icon->GetTransform();
    EXPECT_EQ(t.Parent(), strip->iconParent.Get());
    // The row stands at (120, 40, 0) with scale 2. An icon that kept its world placement at the
    // origin would have local position (-60, -20, 0) and local scale 0.5.
    EXPECT_EQ(t.LocalPosition(), (engine::Vec3{0, 0, 0}));
    EXPECT_EQ(t.LocalScale(), (engine::Vec3{1, 1, 1}));
  }
  EXPECT_EQ(Colours(), std::vector<Color>(4, kAhead));
  // Nothing for a count of zero or less; icons are only ever added.
  strip->BuildIcons(0);
  strip->BuildIcons(-3);
  EXPECT_EQ(strip->Icons().size(), 4u);
}

TEST_F(StageStrip, ShowCurrentColoursPassedAndCurrentIconsAndLeavesTheRest) {
  strip->BuildIcons(4);
  strip->ShowCurrent(0);
  EXPECT_EQ(Colours(), (std::vector<Color>{kCurrent, kAhead, kAhead, kAhead}));
  strip->ShowCurrent(1);
  // Moving on from 1 to 2 must turn icon 1 from the current colour to the passed one.
  strip->ShowCurrent(2);
  EXPECT_EQ(Colours(), (std::vector<Color>{kPassed, kPassed, kCurrent, kAhead}));
  strip->ShowCurrent(3);
  EXPECT_EQ(Colours(), (std::vector<Color>{kPassed, kPassed, kPassed, kCurrent}));
  // The final stage cleared: the index reaches the number of icons and nothing changes.
  strip->ShowCurrent(4);
  strip->ShowCurrent(1000);
  EXPECT_EQ(Colours(), (std::vector<Color>{kPassed, kPassed, kPassed, kCurrent}));
}

TEST_F(StageStrip, ResumingOnALaterStageColoursEveryEarlierOne) {
  strip->BuildIcons(6);
  // Jumps straight to 4 with no calls for 0 to 3, so this one call has to colour all four earlier
  // icons.
  strip->ShowCurrent(4);
  EXPECT_EQ(Colours(), (std::vector<Color>{kPassed, kPassed, kPassed, kPassed, kCurrent, kAhead}));
}

TEST_F(StageStrip, AStripWithoutIconsIgnoresShowCurrent) {
  strip->ShowCurrent(0);
  EXPECT_TRUE(strip->Icons().empty());
  strip->BuildIcons(1);
  // A negative index matches no icon and must leave the single one in its template colour.
  strip->ShowCurrent(-1);
  EXPECT_EQ(Colours(), std::vector<Color>{kAhead});
}

}  // namespace
