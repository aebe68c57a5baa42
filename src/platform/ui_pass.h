#pragma once
// Draws the UI batches over the 3D scene, in canvas px mapped onto the canvas viewport.

#include <string>

#include "platform/canvas_viewport.h"
#include "platform/font.h"
#include "platform/gl_program.h"
#include "platform/gpu_resources.h"
#include "platform/ui_batcher.h"

namespace qor::engine::gfx {

class UiPass {
 public:
  UiPass() = default;
  ~UiPass();
  UiPass(const UiPass&) = delete;
  UiPass& operator=(const UiPass&) = delete;

  bool Init(std::string& error);
  // Bakes the font's distance field and uploads it; texts read it from then on.
  void SetFont(const Font& font);
  void Draw(const UiBatcher& batcher, const GpuResources& resources, const CanvasViewport& viewport);

 private:
  GlProgram _program;
  int _canvasSize = -1, _pixelScale = -1, _image = -1, _font = -1;
  unsigned _vertexArray = 0, _vertexBuffer = 0, _indexBuffer = 0, _fontTexture = 0;
};

}  // namespace qor::engine::gfx
