/*
 * Follows the tutorial from its laid-out data to its behaviour in a running shop. The layout tests
 * read which cards each step locks and where its pointer aims; the step tests drive GoToStep
 * directly, across reloads and restarts; the menu tests move it through the start button and
 * ShowMenu. Sets of handler names are the common measure: the cards that are not interactive must
 * equal the current step's locked list. The tutorial object goes away once the last step is
 * reached, so a pointer or reference to it must not be used after that.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "content/screen_layout.h"
#include "content/tutorial_guide.h"
#include "economy/shop_world.h"
#include "platform/ui.h"
#include "screens/main_menu.h"

namespace {

using qor::engine::Button;
using qor::engine::PressOutcome;
using qor::engine::Ref;
using test::SavedRun;
using test::ShopWorld;
namespace Screens = Qor::Content::Screens;
using Step = Qor::TutorialStep;

// The step's number is its index in the list, so the views must stand in the order of the enum. A
// step beyond the list throws instead of reading past the end.
const Qor::Tutorial::StepView& ViewOf(const Qor::Tutorial& tutorial, Step step) {
  return tutorial.steps.at(static_cast<size_t>(step));
}

// Empty references are skipped and repeated handlers merge, so the size of the result counts
// distinct handlers.
std::set<std::string> Handlers(const std::vector<Ref<Button>>& buttons) {
  std::set<std::string> names;
  for (const auto& b : buttons)
    if (const Button* button = b.Get()) names.insert(button->handler);
  return names;
}

// Looks only at the tutorial's own cards; a button outside that list, such as the start button,
// would not turn up here.
std::set<std::string> NonInteractive(const Qor::Tutorial& tutorial) {
  std::set<std::string> names;
  for (const auto& b : tutorial.cards)
    if (const Button* button = b.Get(); button && !button->interactable) names.insert(button->handler);
  return names;
}

TEST(TutorialLayout, NoStepCanLockThePlayerOut) {
  ShopWorld world;
  Qor::Tutorial& tutorial = *world.Tutorial();
  EXPECT_EQ(Handlers(tutorial.cards).count("StartBattleButton"), 0u) << "the start button is in a button list";
  for (const auto& view : tutorial.steps) EXPECT_EQ(Handlers(view.locked).count("StartBattleButton"), 0u);
  ASSERT_EQ(tutorial.steps.size(), static_cast<size_t>(Qor::kTutorialStepCount));
  // A step without a target would leave the pointer nowhere to go, so all but Done need one, and
  // Done must have none.
  for (size_t step = 0; step < tutorial.steps.size(); ++step)
    EXPECT_EQ(tutorial.steps[step].pointerTarget.Get() != nullptr, static_cast<Step>(step) != Step::Done) << "step " << step;
  EXPECT_EQ(Handlers(tutorial.cards).size(), Qor::Content::kPurchases.size()) << "every shop card";
  // Step 1 asks for an archer, so the archer card stays open then.
  EXPECT_EQ(Handlers(ViewOf(tutorial, Step::BuyAnArcher).locked).count("BuyArcher"), 0u);
}

// The guide's rows name their locks by rule; the laid-out guide holds the cards each rule means.
TEST(TutorialLayout, EachStepLocksTheCardsItsRuleNames) {
  ShopWorld world;
  const Qor::Tutorial& tutorial = *world.Tutorial();
  // The expected sets come from the purchase table, so a purchase added there is expected in the
  // locks without a change to this test.
  std::set<std::string> all, units;
  for (const Qor::Purchase& purchase : Qor::Content::kPurchases) {
    all.insert(purchase.handler);
    if (purchase.grant == Qor::Grant::Unit) units.insert(purchase.handler);
  }
  std::set<std::string> allButArcher = all;
  allButArcher.erase("BuyArcher");
  EXPECT_EQ(Handlers(ViewOf(tutorial, Step::StartFirstBattle).locked), std::set<std::string>{});
  EXPECT_EQ(Handlers(ViewOf(tutorial, Step::BuyAnArcher).locked), allButArcher);
  EXPECT_EQ(Handlers(ViewOf(tutorial, Step::StartSecondBattle).locked), all);
  EXPECT_EQ(Handlers(ViewOf(tutorial, Step::AfterReload).locked), units);
  EXPECT_EQ(Handlers(ViewOf(tutorial, Step::StartNextBattle).locked), std::set<std::string>{});
  EXPECT_EQ(Handlers(ViewOf(tutorial, Step::Done).locked), std::set<std::string>{});
}

TEST(TutorialSteps, EachStepDisablesOnlyItsOwnListAndShowsThePointerAsAsked) {
  struct Case {
    Step step;
    bool pointer;
    Step stepAfter;  // the step after a reload passes straight on
  };
  const Case cases[] = {{Step::StartFirstBattle, false, Step::StartFirstBattle}, {Step::BuyAnArcher, true, Step::BuyAnArcher},
                        {Step::StartSecondBattle, true, Step::StartSecondBattle}, {Step::StartSecondBattle, false, Step::StartSecondBattle},
                        {Step::AfterReload, true, Step::StartNextBattle},       {Step::StartNextBattle, true, Step::StartNextBattle},
                        {Step::BuyAnArcher, false, Step::BuyAnArcher}};
  ShopWorld world;
  Qor::Tutorial& tutorial = *world.Tutorial();
  // All cases run in one tutorial without a reset, so each step must also reopen what the one
  // before it locked. StartSecondBattle locks every card, for example, and StartNextBattle, two
  // cases later, must leave none locked.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "step " << static_cast<int>(c.step) << " pointer " << c.pointer);
    tutorial.GoToStep(c.step, c.pointer);
    EXPECT_EQ(tutorial.CurrentStep(), c.stepAfter);
    // Compared with the step it ends on: AfterReload passes on to StartNextBattle, so the unit
    // cards it locks must already be open again.
    EXPECT_EQ(NonInteractive(tutorial), Handlers(ViewOf(tutorial, c.stepAfter).locked));
    EXPECT_EQ(world.Shown(Screens::kPointer), c.step == Step::AfterReload || c.pointer);
    EXPECT_EQ(qor::engine::UiPresses::Check(world.GetScene(), "StartBattleButton"), PressOutcome::Pressed);
  }
}

TEST(TutorialSteps, ThePointerGlidesFivePercentOfTheWayEachFrame) {
  ShopWorld world;
  Qor::Tutorial& tutorial = *world.Tutorial();
  tutorial.GoToStep(Step::BuyAnArcher, true);
  qor::engine::Transform& pointer = tutorial.pointer.Get()->GetTransform();
  const qor::engine::Vec3 target = ViewOf(tutorial, Step::BuyAnArcher).pointerTarget.Get()->Position();
  for (int frame = 0; frame < 3; ++frame) {
    const qor::engine::Vec3 old = pointer.Position();
    world.Advance(1.0 / 60);
    // Each frame covers 5% of what is left, not of the whole way. From 100 units off, the first
    // frame moves 5 and the second 4.75.
    const qor::engine::Vec3 expected = old + (target - old) * 0.05f;
    EXPECT_NEAR(pointer.Position().x, expected.x, 1e-3);
    EXPECT_NEAR(pointer.Position().y, expected.y, 1e-3);
    EXPECT_NEAR(pointer.Position().z, expected.z, 1e-3);
  }
  // At sixty frames a second this is 300 frames, which leaves 0.95 to the power 300 of the
  // distance, about two ten-millionths.
  world.Advance(5);
  EXPECT_NEAR(pointer.Position().x, target.x, 0.5);
  EXPECT_NEAR(pointer.Position().y, target.y, 0.5);
}

TEST(TutorialSteps, StepFiveStoresTutorialDoneAndTheTutorialIsGoneAtOnce) {
  ShopWorld world;
  Qor::Tutorial* tutorial = world.Tutorial();
  ASSERT_NE(tutorial, nullptr);
  tutorial->GoToStep(Step::BuyAnArcher, true);  // leaves buttons disabled, which the last step must give back
  tutorial->GoToStep(Step::Done, false);
  EXPECT_EQ(world.Stored(Qor::SaveKeys::kTutorialDone), 1);
  // The stored flag is there as soon as GoToStep returns, but the object is only required to be
  // gone after one more frame. From here the old pointer must not be followed.
  world.Advance(1.0 / 60);
  EXPECT_EQ(world.Tutorial(), nullptr) << "the tutorial outlived its last frame";
  EXPECT_EQ(world.GetScene().FindObjectByName(Screens::kTutorial), nullptr);
  for (const char* handler : test::kShopHandlers) EXPECT_EQ(world.Press(handler), PressOutcome::Pressed) << handler;
}

TEST(TutorialSteps, AReloadAtStepTwoGoesStraightToStepFourWithEveryButtonOpen) {
  ShopWorld world;
  world.Tutorial()->GoToStep(Step::StartSecondBattle, true);
  world.GetEngine().LoadScene(0);
  world.Advance(0.1);
  // The reload builds a new tutorial, so the one used above has to be looked up again.
  Qor::Tutorial* tutorial = world.Tutorial();
  ASSERT_NE(tutorial, nullptr);
  // The reload turns step 2 into step 3, AfterReload, which passes straight on to step 4. That
  // step locks nothing, so the cards closed at step 2 are open again.
  EXPECT_EQ(tutorial->CurrentStep(), Step::StartNextBattle);
  EXPECT_TRUE(world.Shown(Screens::kPointer));
  EXPECT_TRUE(NonInteractive(*tutorial).empty());
}

TEST(TutorialSteps, TheStepOutlivesAReloadButNotANewProcess) {
  ShopWorld world;
  world.Tutorial()->GoToStep(Step::BuyAnArcher, true);
  world.GetEngine().LoadScene(0);
  world.Advance(0.1);
  EXPECT_EQ(world.Tutorial()->CurrentStep(), Step::BuyAnArcher);
  // The step is carried across reloads in memory and is not saved. A restart therefore begins
  // again at step 0, while a plain reload above kept step 1.
  world.Restart();
  world.Advance(0.1);
  ASSERT_NE(world.Tutorial(), nullptr);
  EXPECT_EQ(world.Tutorial()->CurrentStep(), Step::StartFirstBattle);
  EXPECT_TRUE(world.Shown(Screens::kPointer));
}

TEST(TutorialAndMenu, TheStartButtonMovesTheTutorialOnlyFromStepsZeroTwoAndFour) {
  struct Case {
    Step step;
    Step stepAfter;
    bool pointerAfter;
  };
  // A start press hides the pointer at steps 0 and 2 without changing the step, leaves step 1 as
  // it was, and finishes the tutorial from step 4.
  const Case cases[] = {{Step::StartFirstBattle, Step::StartFirstBattle, false},
                        {Step::BuyAnArcher, Step::BuyAnArcher, true},
                        {Step::StartSecondBattle, Step::StartSecondBattle, false},
                        {Step::StartNextBattle, Step::Done, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "start pressed at step " << static_cast<int>(c.step));
    ShopWorld world;
    Qor::Tutorial& tutorial = *world.Tutorial();
    tutorial.GoToStep(c.step, true);
    // Taken before the press, to compare with the state during the battle.
    const std::set<std::string> disabled = NonInteractive(tutorial);
    world.Buy("StartBattleButton");
    if (c.stepAfter == Step::Done) {
      EXPECT_EQ(world.Tutorial(), nullptr);
      EXPECT_EQ(world.Stored(Qor::SaveKeys::kTutorialDone), 1);
      // The tutorial no longer exists here, so the checks below, which still use the reference to
      // it, must be skipped.
      continue;
    }
    ASSERT_NE(world.Tutorial(), nullptr);
    EXPECT_EQ(world.Tutorial()->CurrentStep(), c.stepAfter);
    EXPECT_EQ(world.Shown(Screens::kPointer), c.pointerAfter);
    EXPECT_EQ(NonInteractive(tutorial), disabled) << "the step's own list stays disabled through the battle";
    // A value of -1 means that nothing has been stored under the key.
    EXPECT_EQ(world.Stored(Qor::SaveKeys::kTutorialDone), -1);
  }
}

TEST(TutorialAndMenu, TheMenuShownAtStepZeroMovesToStepOneOnly) {
  // AfterReload is left out because GoToStep would pass straight through it to StartNextBattle.
  for (const Step step : {Step::StartFirstBattle, Step::BuyAnArcher, Step::StartSecondBattle, Step::StartNextBattle}) {
    SCOPED_TRACE(static_cast<int>(step));
    ShopWorld world;
    Qor::Tutorial& tutorial = *world.Tutorial();
    tutorial.GoToStep(step, false);
    // Showing the menu directly stands in for the return from a battle, without having to fight
    // one.
    Qor::SceneServices::Find<Qor::MainMenu>()->ShowMenu(true);
    EXPECT_EQ(tutorial.CurrentStep(), step == Step::StartFirstBattle ? Step::BuyAnArcher : step);
    if (step == Step::StartFirstBattle) {
      EXPECT_TRUE(world.Shown(Screens::kPointer));
      EXPECT_EQ(NonInteractive(tutorial), Handlers(ViewOf(tutorial, Step::BuyAnArcher).locked));
    }
  }
}

}  // namespace

namespace {

struct CanvasBox {
  qor::engine::Vec2 min, max;
  // The comparisons are strict, so boxes that only share an edge do not overlap: 0 to 10 and 10 to
  // 20 are apart.
  bool Overlaps(const CanvasBox& o) const { return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y; }
};

// Half the size to each side of the centre: centre 50 and width 20 give 40 to 60. The object must
// have a UiRect, as the result is used unchecked.
CanvasBox BoxOf(const qor::engine::GameObject& object) {
  const auto* rect = object.GetComponent<qor::engine::UiRect>();
  const qor::engine::Vec2 c = rect->Center(), half = rect->size * 0.5f;
  return {c - half, c + half};
}

// Searches direct children only and returns the first with that name, or null if there is none.
const qor::engine::GameObject* Child(const qor::engine::GameObject& parent, const std::string& name) {
  for (const qor::engine::Transform* child : parent.GetTransform().Children())
    if (child->Object().Name() == name) return &child->Object();
  return nullptr;
}

}  // namespace

// Once the pointer has glided onto its target, the hand touches the target but leaves a card's
// price in view, and the step's own line shows with it (and hides with it).
TEST(TutorialLayout, TheHandPointsWithoutCoveringThePriceAndEachStepSaysWhatToDo) {
  ShopWorld world;
  Qor::Tutorial& tutorial = *world.Tutorial();
  for (const Qor::Content::TutorialStepRow& row : Qor::Content::kTutorialSteps) {
    if (!row.pointerTarget || row.step == Step::AfterReload) continue;  // that step passes straight on
    SCOPED_TRACE(row.pointerTarget);
    tutorial.GoToStep(row.step, true);
    // The hand has to be at rest before its box is measured. At sixty frames a second, 240 frames
    // leave less than a hundredth of a unit of a 1000-unit distance.
    world.Advance(4);  // the glide closes 5% of the way a frame
    ASSERT_TRUE(world.Shown(Screens::kTutorialCaption));
    const qor::engine::GameObject* line = Child(*world.GetScene().FindObjectByName(Screens::kTutorialCaption), "Text");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetComponent<qor::engine::Label>()->text, row.caption);
    const qor::engine::GameObject* pointer = world.GetScene().FindObjectByName(Screens::kPointer);
    const qor::engine::GameObject* hand = Child(*pointer, "Hand");
    ASSERT_NE(hand, nullptr);
    const qor::engine::GameObject& target = ViewOf(tutorial, row.step).pointerTarget.Get()->Object();
    EXPECT_TRUE(BoxOf(*hand).Overlaps(BoxOf(target))) << "the hand points at its target";
    // The target's name doubles as a purchase handler. A negative index means that it is not a
    // shop card, so there is no price to keep in view.
    if (Qor::Content::PurchaseIndex(row.pointerTarget) >= 0) {
      const qor::engine::GameObject* price = Child(target, "Price");
      ASSERT_NE(price, nullptr);
      EXPECT_FALSE(BoxOf(*hand).Overlaps(BoxOf(*price))) << "the hand covers the price it points at";
    }
    // The caption must also stay clear of the thing it talks about.
    EXPECT_FALSE(BoxOf(*world.GetScene().FindObjectByName(Screens::kTutorialCaption)).Overlaps(BoxOf(target)));
    // Going to the same step again with the pointer off changes only what is shown.
    tutorial.GoToStep(row.step, false);
    EXPECT_FALSE(world.Shown(Screens::kTutorialCaption)) << "the line goes with the pointer";
  }
}
