#pragma once
// Small types shared by the renderer's API: resource handles, outcomes, statistics and the
// window's input events.

#include <cstdint>
#include <string>

#include "platform/math.h"

namespace qor::engine::gfx {

// A handle is a slot index plus the slot's generation, so a handle kept after its resource was
// released tests as stale instead of reaching whatever took the slot next.
struct MeshHandle {
  uint32_t index = 0;  // 0 = none
  uint32_t generation = 0;
  constexpr bool IsNone() const { return index == 0; }
  constexpr bool operator==(const MeshHandle&) const = default;
};

struct TextureHandle {
  uint32_t index = 0;  // 0 = none (draws untextured)
  uint32_t generation = 0;
  constexpr bool IsNone() const { return index == 0; }
  constexpr bool operator==(const TextureHandle&) const = default;
};

enum class RendererOutcome {
  Ok,
  NoDisplay,       // the video system would not start (no display, no offscreen driver)
  WindowFailed,    // the window could not be made
  ContextFailed,   // no OpenGL ES 3.0 context
  GpuSetupFailed,  // shaders or render targets were refused
  FontMissing,     // the UI font could not be loaded
};

struct RenderStats {
  int drawCalls = 0;
  int64_t triangles = 0;
  int meshInstances = 0;  // mesh draws that were drawn
  int meshBatches = 0;    // instanced draw calls among drawCalls
  int uiQuads = 0;
};

struct TextureOptions {
  bool smooth = true;  // linear filtering with mipmaps; false = nearest texel (crisp pixel art)
  bool repeat = true;  // wrap texture coordinates outside 0..1
};

struct WindowEvent {
  enum class Kind { PointerDown, PointerUp, PointerMove, KeyDown, KeyUp };
  Kind kind = Kind::PointerMove;
  Vec2 position{};    // pointer events: canvas px (may lie outside the canvas, on the bars)
  std::string key{};  // key events: the key's name ("E", "Space", "Escape")
};

}  // namespace qor::engine::gfx
