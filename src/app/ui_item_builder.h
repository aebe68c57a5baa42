#pragma once
// Turns the scene's UI components into the renderer's UI items: screen-space images, labels and
// buttons at their canvas place (with a pressed and a disabled look), and world-space bars (a
// unit's health) projected from their tilted quad in the 3D scene onto the canvas.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/game_object.h"
#include "platform/math.h"
#include "platform/render_frame.h"
#include "platform/renderer.h"
#include "platform/ui.h"

namespace Qor::App {

// A text's last run of digits (with a leading minus), as a number; false when it has none.
bool TrailingNumber(const std::string& text, int64_t& value);
// The text with its last run of digits shown as `value` instead.
std::string WithTrailingNumber(const std::string& text, int64_t value);

// How an element is drawn besides its own components: faded with a button that cannot be pressed
// now, and how opaque its entrance (or its parent's) has made it.
struct ElementLook {
  bool greyed = false;
  float alpha = 1;  // 0..1
};

// World to canvas px, for the camera of the frame.
struct CanvasProjection {
  // The camera's view and perspective for the canvas's aspect, as the 3D view is drawn.
  static CanvasProjection Of(const qor::engine::gfx::CameraView& view);

  qor::engine::Mat4 viewProjection{};
  // False when the point is behind the camera.
  bool ToCanvas(qor::engine::Vec3 world, qor::engine::Vec2& canvas) const;
};

class UiItemBuilder {
 public:
  explicit UiItemBuilder(qor::engine::gfx::Renderer& renderer);
  ~UiItemBuilder();
  UiItemBuilder(const UiItemBuilder&) = delete;
  UiItemBuilder& operator=(const UiItemBuilder&) = delete;

  // What an element draws before its children (its image, a slider's back, its label) and after
  // them (a slider's fill, so a lagging fill among the children shows under it). A label whose
  // entrance counts up shows its number on the way there.
  void Before(const qor::engine::GameObject& object, const qor::engine::UiRect& rect, const qor::engine::Mat4& world,
              double now, ElementLook look, std::vector<qor::engine::gfx::UiItem>& out);
  void After(const qor::engine::GameObject& object, const qor::engine::UiRect& rect, const qor::engine::Mat4& world,
             ElementLook look, std::vector<qor::engine::gfx::UiItem>& out);
  // A full-width strip at the bottom of the canvas where the banner ad shows.
  void Banner(std::vector<qor::engine::gfx::UiItem>& out);
  // A small warning under the top bar, for something the player must know while it holds.
  void Notice(const std::string& text, std::vector<qor::engine::gfx::UiItem>& out);

  void SetProjection(const CanvasProjection& projection) { projection_ = projection; }
  qor::engine::gfx::TextureHandle Icon(const std::string& name);

 private:
  struct Placement {
    qor::engine::Vec2 topLeft{}, size{};  // canvas px
    bool visible = false;
  };
  Placement Place(const qor::engine::UiRect& rect, const qor::engine::Mat4& world) const;

  qor::engine::gfx::Renderer& renderer_;
  std::map<std::string, qor::engine::gfx::TextureHandle> icons_;
  CanvasProjection projection_{};
};

}  // namespace Qor::App
