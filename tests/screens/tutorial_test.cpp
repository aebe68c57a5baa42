#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "content/screen_layout.h"
#include "economy/upgrade_shop_world.h"
#include "platform/ui.h"
#include "screens/menu_ui.h"

namespace {

using qor::engine::Button;
using qor::engine::PressOutcome;
using qor::engine::Ref;
using test::SavedRun;
using test::ShopWorld;
namespace Screens = Qor::Content::Screens;

std::set<std::string> Handlers(const std::vector<Ref<Button>>& buttons) {
  std::set<std::string> names;
  for (const auto& b : buttons)
    if (const Button* button = b.Get()) names.insert(button->handler);
  return names;
}

std::set<std::string> NonInteractive(const Qor::QorTutorial& tutorial) {
  std::set<std::string> names;
  for (const auto& b : tutorial.allButtons)
    if (const Button* button = b.Get(); button && !button->interactable) names.insert(button->handler);
  return names;
}

TEST(TutorialLayout, NoStepCanLockThePlayerOut) {
  ShopWorld world;
  Qor::QorTutorial& tutorial = *world.Tutorial();
  for (const auto* list : {&tutorial.allButtons, &tutorial.disableButtons1, &tutorial.disableButtons2, &tutorial.disableButtons3})
    EXPECT_EQ(Handlers(*list).count("StartBattleButton"), 0u) << "the start button is in a button list";
  EXPECT_EQ(tutorial.objectSteps.size(), 5u);
  EXPECT_EQ(Handlers(tutorial.allButtons).size(), 4u) << "every shop card";
  // Step 1 asks for an archer, so the archer card stays open then.
  EXPECT_EQ(Handlers(tutorial.disableButtons1).count("BuyArcher"), 0u);
}

TEST(TutorialSteps, EachStepDisablesOnlyItsOwnListAndShowsThePointerAsAsked) {
  struct Case {
    int32_t step;
    bool pointer;
    int32_t stepAfter;  // step 3 passes straight on to 4
  };
  const Case cases[] = {{0, false, 0}, {1, true, 1}, {2, true, 2}, {2, false, 2}, {3, true, 4}, {4, true, 4}, {1, false, 1}};
  ShopWorld world;
  Qor::QorTutorial& tutorial = *world.Tutorial();
  const std::set<std::string> lists[5] = {{}, Handlers(tutorial.disableButtons1), Handlers(tutorial.disableButtons2), {}, {}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "step " << c.step << " pointer " << c.pointer);
    tutorial.GoToStep(c.step, c.pointer);
    EXPECT_EQ(tutorial.CurrentStep(), c.stepAfter);
    EXPECT_EQ(NonInteractive(tutorial), lists[c.stepAfter]);
    EXPECT_EQ(world.Shown(Screens::kPointer), c.step == 3 || c.pointer);
    EXPECT_EQ(qor::engine::UiPresses::Check(world.GetScene(), "StartBattleButton"), PressOutcome::Pressed);
  }
}

TEST(TutorialSteps, ThePointerGlidesFivePercentOfTheWayEachFrame) {
  ShopWorld world;
  Qor::QorTutorial& tutorial = *world.Tutorial();
  tutorial.GoToStep(1, true);
  qor::engine::Transform& pointer = tutorial.tutorialPointer.Get()->GetTransform();
  const qor::engine::Vec3 target = tutorial.objectSteps[1].Get()->Position();
  for (int frame = 0; frame < 3; ++frame) {
    const qor::engine::Vec3 old = pointer.Position();
    world.Advance(1.0 / 60);
    const qor::engine::Vec3 expected = old + (target - old) * 0.05f;
    EXPECT_NEAR(pointer.Position().x, expected.x, 1e-3);
    EXPECT_NEAR(pointer.Position().y, expected.y, 1e-3);
    EXPECT_NEAR(pointer.Position().z, expected.z, 1e-3);
  }
  world.Advance(5);
  EXPECT_NEAR(pointer.Position().x, target.x, 0.5);
  EXPECT_NEAR(pointer.Position().y, target.y, 0.5);
}

TEST(TutorialSteps, StepFiveStoresTutorialDoneAndTheTutorialIsGoneAtOnce) {
  ShopWorld world;
  Qor::QorTutorial* tutorial = world.Tutorial();
  ASSERT_NE(tutorial, nullptr);
  tutorial->GoToStep(1, true);  // leaves buttons disabled, which step 5 must give back
  tutorial->GoToStep(5, false);
  EXPECT_EQ(world.Stored(Qor::SaveKeys::kTutorialDone), 1);
  world.Advance(1.0 / 60);
  EXPECT_EQ(world.Tutorial(), nullptr) << "the tutorial outlived its last frame";
  EXPECT_EQ(world.GetScene().FindObjectByName(Screens::kTutorial), nullptr);
  for (const char* handler : test::kShopHandlers) EXPECT_EQ(world.Press(handler), PressOutcome::Pressed) << handler;
}

TEST(TutorialSteps, AReloadAtStepTwoGoesStraightToStepFourWithEveryButtonOpen) {
  ShopWorld world;
  world.Tutorial()->GoToStep(2, true);
  world.GetEngine().LoadScene(0);
  world.Advance(0.1);
  Qor::QorTutorial* tutorial = world.Tutorial();
  ASSERT_NE(tutorial, nullptr);
  EXPECT_EQ(tutorial->CurrentStep(), 4);
  EXPECT_TRUE(world.Shown(Screens::kPointer));
  EXPECT_TRUE(NonInteractive(*tutorial).empty());
}

TEST(TutorialSteps, TheStepOutlivesAReloadButNotANewProcess) {
  ShopWorld world;
  world.Tutorial()->GoToStep(1, true);
  world.GetEngine().LoadScene(0);
  world.Advance(0.1);
  EXPECT_EQ(world.Tutorial()->CurrentStep(), 1);
  world.Restart();
  world.Advance(0.1);
  ASSERT_NE(world.Tutorial(), nullptr);
  EXPECT_EQ(world.Tutorial()->CurrentStep(), 0);
  EXPECT_TRUE(world.Shown(Screens::kPointer));
}

TEST(TutorialAndMenu, TheStartButtonMovesTheTutorialOnlyFromStepsZeroTwoAndFour) {
  struct Case {
    int32_t step;
    int32_t stepAfter;
    bool pointerAfter;
  };
  const Case cases[] = {{0, 0, false}, {1, 1, true}, {2, 2, false}, {4, 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "start pressed at step " << c.step);
    ShopWorld world;
    Qor::QorTutorial& tutorial = *world.Tutorial();
    tutorial.GoToStep(c.step, true);
    const std::set<std::string> disabled = NonInteractive(tutorial);
    world.Buy("StartBattleButton");
    if (c.stepAfter == 5) {
      EXPECT_EQ(world.Tutorial(), nullptr);
      EXPECT_EQ(world.Stored(Qor::SaveKeys::kTutorialDone), 1);
      continue;
    }
    ASSERT_NE(world.Tutorial(), nullptr);
    EXPECT_EQ(world.Tutorial()->CurrentStep(), c.stepAfter);
    EXPECT_EQ(world.Shown(Screens::kPointer), c.pointerAfter);
    EXPECT_EQ(NonInteractive(tutorial), disabled) << "the step's own list stays disabled through the battle";
    EXPECT_EQ(world.Stored(Qor::SaveKeys::kTutorialDone), -1);
  }
}

TEST(TutorialAndMenu, TheMenuShownAtStepZeroMovesToStepOneOnly) {
  for (const int32_t step : {0, 1, 2, 4}) {
    SCOPED_TRACE(step);
    ShopWorld world;
    Qor::QorTutorial& tutorial = *world.Tutorial();
    tutorial.GoToStep(step, false);
    Qor::SceneServices::QorMenuUI()->ShowMenu(true);
    EXPECT_EQ(tutorial.CurrentStep(), step == 0 ? 1 : step);
    if (step == 0) {
      EXPECT_TRUE(world.Shown(Screens::kPointer));
      EXPECT_EQ(NonInteractive(tutorial), Handlers(tutorial.disableButtons1));
    }
  }
}

}  // namespace
