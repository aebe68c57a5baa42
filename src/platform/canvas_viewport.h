#pragma once
// Where the 540x960 canvas lands in a framebuffer: as large as fits with its aspect kept, centred,
// the rest left as bars. The 3D view uses the same rectangle, so the world under the UI is the
// world the layout was made for.

#include <algorithm>
#include <cmath>

#include "platform/math.h"
#include "platform/render_frame.h"

namespace qor::engine::gfx {

struct CanvasViewport {
  int x = 0, y = 0;           // framebuffer px from the top-left
  int width = 0, height = 0;  // framebuffer px
  float scale = 1;            // framebuffer px per canvas px

  // Framebuffer (or window) px, y down, to canvas px.
  Vec2 ToCanvas(Vec2 px) const {
    return {(px.x - static_cast<float>(x)) / scale, (px.y - static_cast<float>(y)) / scale};
  }
  // GL counts rows from the bottom.
  int BottomY(int framebufferHeight) const { return framebufferHeight - y - height; }
};

inline CanvasViewport FitCanvas(int framebufferWidth, int framebufferHeight) {
  CanvasViewport v;
  if (framebufferWidth <= 0 || framebufferHeight <= 0) return v;
  v.scale = std::min(static_cast<float>(framebufferWidth) / kCanvasWidth,
                     static_cast<float>(framebufferHeight) / kCanvasHeight);
  v.width = std::min(framebufferWidth, static_cast<int>(std::lround(kCanvasWidth * v.scale)));
  v.height = std::min(framebufferHeight, static_cast<int>(std::lround(kCanvasHeight * v.scale)));
  v.x = (framebufferWidth - v.width) / 2;
  v.y = (framebufferHeight - v.height) / 2;
  return v;
}

}  // namespace qor::engine::gfx
