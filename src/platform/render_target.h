#pragma once
// The framebuffer a frame is drawn into: exactly the requested size, optionally multisampled and
// then resolved into a plain one that screenshots read and windows copy to the screen.

#include <cstdint>
#include <string>
#include <vector>

namespace qor::engine::gfx {

class RenderTarget {
 public:
  RenderTarget() = default;
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  // (Re)creates the buffers when the size or sample count changes. `samples` 0 or 1 = none.
  bool Resize(int width, int height, int samples, std::string& error);
  void BindForDrawing() const;
  // Multisampled pixels into the plain buffer; nothing to do without multisampling.
  void Resolve() const;
  // The resolved pixels, top row first, alpha forced opaque.
  bool Read(std::vector<uint8_t>& rgba) const;
  void CopyToScreen() const;

  int Width() const { return _width; }
  int Height() const { return _height; }
  int Samples() const { return _samples; }

 private:
  void Release();

  int _width = 0, _height = 0, _samples = 0;
  unsigned _drawFramebuffer = 0, _drawColor = 0, _drawDepth = 0;  // multisampled, when used
  unsigned _plainFramebuffer = 0, _plainColor = 0, _plainDepth = 0;
};

}  // namespace qor::engine::gfx
