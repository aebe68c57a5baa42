#pragma once
// The screen UI model. UI elements are scene objects: they come from templates, can be
// re-parented and are hidden with their panel. Screen-space elements live on a 540x960 portrait
// canvas (pixels, origin top-left, y down): the element's world position x, y is its centre on
// the canvas. World-space elements (a unit's health bar) sit in the 3D scene at their object.

#include <functional>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"

namespace qor::engine {

class Scene;
class GameObject;

inline constexpr float kCanvasWidth = 540;
inline constexpr float kCanvasHeight = 960;

// The rectangle of an element. Every other UI component sits beside one.
class UiRect : public Component {
 public:
  Vec2 size{100, 40};      // canvas pixels (or metres for world-space elements)
  bool worldSpace = false;
  Vec2 Center() const;     // canvas pixels
  bool Contains(Vec2 canvasPoint) const;
};

enum class ImageShape { Rect, RoundedRect, Circle, Icon };

class Image : public Component {
 public:
  Color color{1, 1, 1, 1};
  float fillAmount = 1;  // 0..1, filled from the left
  ImageShape shape = ImageShape::Rect;
  std::string icon;      // name of a drawn icon when shape is Icon
};

enum class TextAlign { Left, Center, Right };

class Label : public Component {
 public:
  std::string text;
  float pixelHeight = 28;
  Color color{1, 1, 1, 1};
  TextAlign align = TextAlign::Center;
  void SetText(std::string value) { text = std::move(value); }
};

class Slider : public Component {
 public:
  float value = 1;  // 0..1
  Color fillColor{0.3f, 0.85f, 0.35f, 1};
  Color backColor{0, 0, 0, 0.55f};
  void SetValue(float v) { value = v; }
};

class Button : public Component {
 public:
  std::string handler;  // the handler's name, e.g. "BuyWarrior"; presses find buttons by it
  std::function<void()> onClick;
  bool interactable = true;
  double pressedUntil = -1;  // game time until which the button draws pressed
  void SetInteractable(bool v) { interactable = v; }
};

// Lays its children out in a row, centred on itself, every frame.
class RowLayout : public Component {
 public:
  float spacing = 8;  // pixels between children

 protected:
  void OnFrame(float) override { Arrange(); }

 public:
  void Arrange();
};

// A drawn entrance, played each time the element comes into view: it grows from `fromScale` of
// its size and fades in over `seconds`, `delay` after it shows; a label's trailing number counts
// up from 0 with it. Only drawing reads it: presses, layout and texts see the element as it ends.
class UiIntro : public Component {
 public:
  float delay = 0;       // seconds after the element shows
  float seconds = 0.3f;  // seconds the entrance lasts, > 0
  float fromScale = 1;   // 0..1 of its own size
  bool fade = true;      // fades in from transparent
  bool countUp = false;  // a label's trailing number counts up from 0

  // 0 until the entrance begins, 1 once it is over, finished early or never shown.
  float Progress(double now) const;
  bool Playing(double now) const { return Progress(now) < 1; }
  void Finish() { shownAt_ = -1; }

 protected:
  void OnEnable() override;

 private:
  double shownAt_ = -1;  // game time the element came into view; -1 = drawn as it ends
};

// Ends every entrance under `root` (itself included) at once.
void FinishIntros(GameObject& root);

// A full-screen layer that takes every press while it is up (an ad, a blocking dialog). Buttons
// under its own object still work.
class Overlay : public Component {};

enum class PressOutcome { Pressed, NotFound, Hidden, NotInteractable, Covered };
const char* ToString(PressOutcome outcome);

// Finds and clicks buttons the way a player's press would.
class UiPresses {
 public:
  // Whether the visible button whose handler has that name could be pressed now.
  static PressOutcome Check(Scene& scene, std::string_view handler, Button** found = nullptr);
  // Check for each of several handlers, in one look over the scene.
  static std::vector<PressOutcome> CheckEach(Scene& scene, const std::vector<std::string_view>& handlers);
  static PressOutcome Press(Scene& scene, std::string_view handler);
  // A tap at a canvas point clicks the topmost pressable button under it.
  static bool Tap(Scene& scene, Vec2 canvasPoint);
  static bool OverlayUp(Scene& scene);
};

}  // namespace qor::engine
