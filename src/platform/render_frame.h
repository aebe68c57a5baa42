#pragma once
// Everything one frame shows, as plain data: the scene fills it, the renderer draws it. Nothing
// here refers to a scene object, so a frame can be built, kept and compared in tests.

#include <string>
#include <variant>
#include <vector>

#include "platform/math.h"
#include "platform/render_types.h"

namespace qor::engine::gfx {

// The UI canvas: portrait, y down, scaled to the window with its aspect kept.
inline constexpr float kCanvasWidth = 540;
inline constexpr float kCanvasHeight = 960;

struct MeshDraw {
  MeshHandle mesh{};
  Mat4 model{};                  // model to world
  Color tint{1, 1, 1, 1};      // times the vertex colours; alpha < 1 draws blended, after opaque
  TextureHandle texture{};       // none = untextured
  float flash = 0;             // 0..1, mix toward white (a hit flash)
};

// A soft dark disc on the ground under a unit.
struct BlobShadow {
  Vec3 position{};  // centre on the ground, metres
  float radius = 0.5f;
};

struct CameraView {
  Vec3 position{};
  Quat rotation{};             // the camera looks along its +Z
  float fovYDegrees = 45;    // vertical field of view
  float nearZ = 0.3f, farZ = 300;  // metres
};

struct Lighting {
  Vec3 lightDirection{-0.35f, -1.0f, 0.45f};  // the way the light travels (sun toward ground)
  Color light = Color::Rgb(168, 156, 134);
  Color ambient = Color::Rgb(138, 146, 176);
  Color skyTop = Color::Rgb(86, 156, 238);
  Color skyHorizon = Color::Rgb(196, 228, 255);
  Color fog = Color::Rgb(196, 228, 255);  // alpha = the most fog reaches at fogEnd
  float fogStart = 45, fogEnd = 170;      // metres of view depth
  Color shadow = Color::Rgb(34, 40, 84, 0.38f);  // blob shadow colour, alpha = darkness at centre
};

enum class TextAlign { Left, Center, Right };

struct UiRect {
  Vec2 position{};            // top-left, canvas px, y down
  Vec2 size{};                // canvas px
  Color color{};
  float fill = 1;           // 0..1, the part shown, growing from the left (bars)
  float cornerRadius = 0;   // canvas px
  TextureHandle texture{};    // none = plain colour
};

struct UiText {
  std::string text{};         // ASCII; other characters show as '?'; '\n' breaks lines
  Vec2 position{};            // canvas px: top of the text; x is its left, centre or right by align
  float pixelHeight = 32;   // canvas px from ascender to descender
  Color color{};
  TextAlign align = TextAlign::Left;
  Vec2 boxSize{};             // when set: position is a box's top-left, text is aligned in it and
                            // centred vertically
  float outline = 0;        // canvas px of outline around the glyphs (0 = none, up to ~1/6 height)
  Color outlineColor = Color::Rgb(20, 24, 48, 0.9f);
  Vec2 shadowOffset{};        // canvas px; zero = no drop shadow
  Color shadowColor = Color::Rgb(0, 0, 0, 0.35f);
};

// Rects and texts share one list so that their drawing order is the order they were added.
using UiItem = std::variant<UiRect, UiText>;

struct RenderFrame {
  CameraView camera{};
  Lighting lighting{};
  std::vector<MeshDraw> meshes{};
  std::vector<BlobShadow> shadows{};
  std::vector<UiItem> ui{};  // drawn after the 3D scene, first to last

  // Empties the lists but keeps their storage, so a frame object can be refilled every frame.
  void Clear() {
    meshes.clear();
    shadows.clear();
    ui.clear();
  }
};

}  // namespace qor::engine::gfx
