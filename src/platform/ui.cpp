/*
 * Decides which UI button a press reaches, and also places rows and times entrances. A press by
 * handler name gathers the matching buttons in scene order and takes the first that is live,
 * interactable and not blocked by an overlay; a tap tests buttons from the last drawn back. Both
 * end in Click(). Live overlays are looked up anew for each query, so nothing about them is kept
 * between presses.
 */
#include "platform/ui.h"

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/scene.h"

#include <typeinfo>

namespace qor::engine {

Vec2 UiRect::Center() const {
  const Vec3 p = GetTransform().Position();
  return {p.x, p.y};
}

// The rectangle is centred on the element and grows with its world scale; its edges count as
// inside. Size 100x40 at scale 1 around (270, 480) covers x 220 to 320 and y 460 to 500.
bool UiRect::Contains(Vec2 point) const {
  const Vec2 c = Center();
  const Vec3 s = GetTransform().LossyScale();
  const float hw = size.x * s.x * 0.5f, hh = size.y * s.y * 0.5f;
  return point.x >= c.x - hw && point.x <= c.x + hw && point.y >= c.y - hh && point.y <= c.y + hh;
}

// Inactive children and those without a UiRect take no room. Widths 100 and 60 with spacing 8 make
// a total of 168, so x starts at -84 and the centres land at -34 and 54. Only size.x counts; a
// child's own scale does not.
void RowLayout::Arrange() {
  std::vector<UiRect*> items;
  for (Transform* child : GetTransform().Children())
    if (child->Object().ActiveSelf())
      if (auto* rect = child->Object().GetComponent<UiRect>()) items.push_back(rect);
  float total = 0;
  for (UiRect* r : items) total += r->size.x;
  // The size is unsigned, so an empty row needs its own case: 0 - 1 would wrap to a huge gap
  // count.
  total += spacing * static_cast<float>(items.empty() ? 0 : items.size() - 1);
  float x = -total * 0.5f;
  for (UiRect* r : items) {
    // Overwrites y and z too, so a child of a row cannot keep an offset of its own.
    r->GetTransform().SetLocalPosition({x + r->size.x * 0.5f, 0, 0});
    x += r->size.x + spacing;
  }
}

void UiIntro::OnEnable() { shownAt_ = GetEngine().GetTime().time; }

// Finished or never shown reads as 1, and so does a length of 0, which must not be divided by.
// Shown at 10 with delay 0.2 and seconds 0.3, time 10.1 clamps to 0 and 10.35 gives 0.5.
float UiIntro::Progress(double now) const {
  if (shownAt_ < 0 || seconds <= 0) return 1;
  return Clamp01(static_cast<float>((now - shownAt_ - delay) / seconds));
}

// Goes into inactive children as well. An element enabled again later still plays its entrance,
// since OnEnable sets the start time anew.
void FinishIntros(GameObject& root) {
  for (const auto& c : root.Components())
    if (auto* intro = dynamic_cast<UiIntro*>(c.get())) intro->Finish();
  for (Transform* child : root.GetTransform().Children()) FinishIntros(child->Object());
}

const char* ToString(PressOutcome outcome) {
  switch (outcome) {
    case PressOutcome::Pressed: return "pressed";
    case PressOutcome::NotFound: return "no button with that handler";
    case PressOutcome::Hidden: return "button is hidden";
    case PressOutcome::NotInteractable: return "button is not interactable";
    case PressOutcome::Covered: return "button is covered by an overlay";
  }
  return "?";
}

namespace {
// Buttons and overlays are never derived from, so an exact type test finds them; presses scan
// the whole scene, and a cast that walks class hierarchies made that scan the costly part.
template <class T>
T* Exactly(Component* c) {
  return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
}

std::vector<Overlay*> LiveOverlays(const Scene& scene) {
  std::vector<Overlay*> overlays;
  for (const auto& object : scene.Objects())
    for (const auto& c : object->Components())
      if (Overlay* o = Exactly<Overlay>(c.get()); o && o->IsLive()) overlays.push_back(o);
  return overlays;
}

// True means no overlay blocks the object. With several overlays up, sitting under any one of them
// is enough, whichever is on top.
bool UnderOverlay(const GameObject& object, const std::vector<Overlay*>& overlays) {
  if (overlays.empty()) return true;
  for (const Transform* t = &object.GetTransform(); t; t = t->Parent())
    for (Overlay* o : overlays)
      if (&o->Object() == &t->Object()) return true;
  return false;
}

void Click(Button& button) {
  // The pressed mark is set first because the callback can run any game code; the button is not
  // touched after it.
  button.pressedUntil = button.GetEngine().GetTime().time + 0.12;
  if (button.onClick) button.onClick();
}
}  // namespace

bool UiPresses::OverlayUp(Scene& scene) { return !LiveOverlays(scene).empty(); }

namespace {
// The first of a handler's buttons (in scene order) that can be pressed, else why none can.
PressOutcome FirstPressable(const std::vector<Button*>& buttons, const std::vector<Overlay*>& overlays, Button** found) {
  if (buttons.empty()) return PressOutcome::NotFound;
  // A hidden button never replaces a reason already found, while between the other two the later
  // button wins: hidden, not interactable, covered gives Covered. `found` is written only on
  // Pressed.
  PressOutcome best = PressOutcome::Hidden;
  for (Button* b : buttons) {
    if (!b->IsLive()) continue;
    if (!b->interactable) {
      best = PressOutcome::NotInteractable;
      continue;
    }
    if (!UnderOverlay(b->Object(), overlays)) {
      best = PressOutcome::Covered;
      continue;
    }
    if (found) *found = b;
    return PressOutcome::Pressed;
  }
  return best;
}

// The scene's buttons with each handler, in scene order.
std::vector<std::vector<Button*>> ButtonsOf(Scene& scene, const std::vector<std::string_view>& handlers) {
  std::vector<std::vector<Button*>> buttons(handlers.size());
  for (const auto& object : scene.Objects())
    for (const auto& c : object->Components())
      if (auto* b = Exactly<Button>(c.get()); b && !object->IsDestroyed())
        for (size_t i = 0; i < handlers.size(); ++i)
          if (b->handler == handlers[i]) buttons[i].push_back(b);
  return buttons;
}
}  // namespace

PressOutcome UiPresses::Check(Scene& scene, std::string_view handler, Button** found) {
  const std::vector<Button*> buttons = std::move(ButtonsOf(scene, {handler}).front());
  // Saves the second scan of the scene, for overlays, when no button has the handler.
  if (buttons.empty()) return PressOutcome::NotFound;
  return FirstPressable(buttons, LiveOverlays(scene), found);
}

// Outcomes come back in the order of `handlers`, one for each, and a name given twice gets its
// answer twice.
std::vector<PressOutcome> UiPresses::CheckEach(Scene& scene, const std::vector<std::string_view>& handlers) {
  const std::vector<std::vector<Button*>> buttons = ButtonsOf(scene, handlers);
  const std::vector<Overlay*> overlays = LiveOverlays(scene);
  std::vector<PressOutcome> outcomes;
  for (const std::vector<Button*>& each : buttons) outcomes.push_back(FirstPressable(each, overlays, nullptr));
  return outcomes;
}

PressOutcome UiPresses::Press(Scene& scene, std::string_view handler) {
  Button* button = nullptr;
  const PressOutcome outcome = Check(scene, handler, &button);
  if (outcome == PressOutcome::Pressed) Click(*button);
  return outcome;
}

bool UiPresses::Tap(Scene& scene, Vec2 point) {
  std::vector<Button*> buttons;
  scene.FindAllActive(buttons);
  // Later elements draw on top, so the last hit wins.
  for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
    Button* b = *it;
    auto* rect = b->Object().GetComponent<UiRect>();
    if (!rect || rect->worldSpace || !rect->Contains(point)) continue;
    // The topmost hit settles the tap: if it cannot be pressed, the tap ends here and does not
    // fall through to a button beneath it.
    if (!b->interactable || !UnderOverlay(b->Object(), LiveOverlays(scene))) return false;
    Click(*b);
    return true;
  }
  return false;
}

}  // namespace qor::engine
