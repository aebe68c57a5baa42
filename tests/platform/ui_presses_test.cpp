/*
 * Checks that the outcome of pressing a button, looked up by handler name, is the same whether
 * handlers are asked about one by one or as a list. A scene recipe builds an overlay panel and a
 * menu outside it, with buttons in differing states. Both lookups are compared with a fixed table,
 * so they cannot pass by agreeing on a wrong answer.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/memory_save_store.h"
#include "platform/ui.h"

namespace {

namespace engine = qor::engine;
using engine::PressOutcome;

// Buttons in every state a press can meet, some handlers on two buttons, an overlay up over a
// panel: looking several handlers up at once tells what looking each up alone tells.
TEST(UiPresses, CheckingSeveralHandlersAtOnceAgreesWithCheckingEach) {
  // The recipe runs when the scene is loaded, so the buttons exist only after LoadSceneNow.
  engine::Engine engine(std::make_shared<engine::MemorySaveStore>(), std::vector<engine::SceneRecipe>{[](engine::Scene& s) {
                          // The handler also names the object, so two buttons made with one
                          // handler share both.
                          auto button = [&s](const char* handler, engine::Transform* parent, bool active, bool interactable) {
                            engine::GameObject& object = s.CreateObject(handler, parent);
                            auto& b = object.AddComponent<engine::Button>();
                            b.handler = handler;
                            b.interactable = interactable;
                            object.SetActive(active);
                          };
                          engine::GameObject& panel = s.CreateObject("Panel");
                          // With this overlay up, a button under the menu is covered even though
                          // it is active and interactable.
                          panel.AddComponent<engine::Overlay>();
                          engine::GameObject& menu = s.CreateObject("Menu");
                          button("Open", &panel.GetTransform(), true, true);
                          button("Hidden", &panel.GetTransform(), false, true);
                          button("Greyed", &panel.GetTransform(), true, false);
                          button("Behind", &menu.GetTransform(), true, true);
                          // The first is hidden, the second can be pressed.
                          button("Twice", &panel.GetTransform(), false, true);
                          // One pressable button is enough: the hidden twin created before it must
                          // not decide the result.
                          button("Twice", &panel.GetTransform(), true, true);
                          // Greyed on the panel, and open but behind it.
                          button("Both", &panel.GetTransform(), true, false);
                          // Neither button can be pressed, and the result is Covered, not the
                          // NotInteractable of the greyed one made first.
                          button("Both", &menu.GetTransform(), true, true);
                        }});
  engine.LoadSceneNow(0);
  const std::vector<std::string_view> handlers = {"Open", "Hidden", "Greyed", "Behind", "Twice", "Both", "Missing"};
  // Matched to the handlers by index, so both lists must keep the same order and length.
  const std::vector<PressOutcome> expected = {PressOutcome::Pressed, PressOutcome::Hidden, PressOutcome::NotInteractable,
                                              PressOutcome::Covered, PressOutcome::Pressed, PressOutcome::Covered,
                                              PressOutcome::NotFound};
  const std::vector<PressOutcome> together = engine::UiPresses::CheckEach(engine.GetScene(), handlers);
  // Stops the test on a length mismatch, since the loop indexes all three lists with one counter.
  ASSERT_EQ(together.size(), handlers.size());
  for (size_t i = 0; i < handlers.size(); ++i) {
    SCOPED_TRACE(std::string(handlers[i]));
    EXPECT_EQ(engine::UiPresses::Check(engine.GetScene(), handlers[i]), expected[i]);
    EXPECT_EQ(together[i], expected[i]);
  }
}

}  // namespace
