/*
 * Keeps an offscreen picture in a plain framebuffer, plus a multisampled one to draw into when
 * samples are asked for. Resize has to succeed first; a frame then runs BindForDrawing, the
 * drawing, Resolve, and Read or CopyToScreen, which both take the picture from the plain one.
 * Without multisampling the drawing goes straight there and Resolve does nothing. These calls
 * change the framebuffer bindings and do not restore them, so each frame starts with
 * BindForDrawing again.
 */
#include "platform/render_target.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qor::engine::gfx {
namespace {

GLuint MakeRenderbuffer(GLenum format, int samples, int width, int height) {
  GLuint id = 0;
  glGenRenderbuffers(1, &id);
  glBindRenderbuffer(GL_RENDERBUFFER, id);
  if (samples > 1) {
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
  } else {
    glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
  }
  return id;
}

// Tests whichever framebuffer is bound, so it has to run while the new one still is.
bool Complete(const char* which, std::string& error) {
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status == GL_FRAMEBUFFER_COMPLETE) return true;
  char text[96];
  std::snprintf(text, sizeof text, "%s framebuffer incomplete (status 0x%x)", which, status);
  error = text;
  return false;
}

}  // namespace

RenderTarget::~RenderTarget() { Release(); }

void RenderTarget::Release() {
  const GLuint framebuffers[] = {_drawFramebuffer, _plainFramebuffer};
  const GLuint renderbuffers[] = {_drawColor, _drawDepth, _plainColor, _plainDepth};
  for (GLuint id : framebuffers) {
    if (id != 0) glDeleteFramebuffers(1, &id);
  }
  for (GLuint id : renderbuffers) {
    if (id != 0) glDeleteRenderbuffers(1, &id);
  }
  // Zeroed names make a second call delete nothing, and Resize can no longer mistake the target
  // for a ready one.
  _drawFramebuffer = _drawColor = _drawDepth = 0;
  _plainFramebuffer = _plainColor = _plainDepth = 0;
  _width = _height = _samples = 0;
}

bool RenderTarget::Resize(int width, int height, int samples, std::string& error) {
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // With a limit of 4, a request for 8 becomes 4; a request of 1 or less becomes 0, no
  // multisampling.
  samples = samples > 1 ? std::min(samples, static_cast<int>(maxSamples)) : 0;
  if (samples == 1) samples = 0;
  // Compares the clamped count, so repeating a request above the limit keeps the existing storage.
  if (width == _width && height == _height && samples == _samples && _plainFramebuffer != 0) {
    return true;
  }
  // From here the old picture is gone, even if the new size is refused.
  Release();
  if (width <= 0 || height <= 0) {
    error = "render target size must be positive";
    return false;
  }
  _plainColor = MakeRenderbuffer(GL_RGBA8, 0, width, height);
  glGenFramebuffers(1, &_plainFramebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, _plainFramebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _plainColor);
  // With multisampling the plain framebuffer only receives resolved colour, so depth goes to the
  // other one.
  if (samples == 0) {
    _plainDepth = MakeRenderbuffer(GL_DEPTH_COMPONENT24, 0, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _plainDepth);
  }
  if (!Complete("plain", error)) {
    Release();
    return false;
  }
  if (samples > 0) {
    _drawColor = MakeRenderbuffer(GL_RGBA8, samples, width, height);
    _drawDepth = MakeRenderbuffer(GL_DEPTH_COMPONENT24, samples, width, height);
    glGenFramebuffers(1, &_drawFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, _drawFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _drawColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _drawDepth);
    if (!Complete("multisampled", error)) {
      Release();
      return false;
    }
  }
  // Recorded only once everything is complete; after a failure the sizes stay 0.
  _width = width;
  _height = height;
  _samples = samples;
  return true;
}

void RenderTarget::BindForDrawing() const {
  glBindFramebuffer(GL_FRAMEBUFFER, _samples > 0 ? _drawFramebuffer : _plainFramebuffer);
}

void RenderTarget::Resolve() const {
  if (_samples == 0) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, _drawFramebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _plainFramebuffer);
  // Resolving samples requires identical source and target rectangles, hence the same size on both
  // sides.
  glBlitFramebuffer(0, 0, _width, _height, 0, 0, _width, _height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // Depth is not needed after the frame; saying so spares tilers a write-back.
  const GLenum discard[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
  // Must follow the blit, since the multisampled contents are undefined once invalidated.
  glBindFramebuffer(GL_FRAMEBUFFER, _drawFramebuffer);
  glInvalidateFramebuffer(GL_FRAMEBUFFER, 2, discard);
}

bool RenderTarget::Read(std::vector<uint8_t>& rgba) const {
  if (_plainFramebuffer == 0) return false;
  const size_t row = static_cast<size_t>(_width) * 4;
  rgba.resize(row * static_cast<size_t>(_height));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, _plainFramebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  if (glGetError() != GL_NO_ERROR) return false;
  // GL's rows run bottom-up; images run top-down.
  std::vector<uint8_t> swap(row);
  // Swaps rows from the outside in: a height of 5 swaps 0 with 4 and 1 with 3, and row 2 stays.
  for (int y = 0; y < _height / 2; ++y) {
    uint8_t* top = rgba.data() + static_cast<size_t>(y) * row;
    uint8_t* bottom = rgba.data() + static_cast<size_t>(_height - 1 - y) * row;
    std::memcpy(swap.data(), top, row);
    std::memcpy(top, bottom, row);
    std::memcpy(bottom, swap.data(), row);
  }
  // Byte 3 of each pixel is alpha; forcing it to 255 keeps blending leftovers from making the
  // image translucent.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return true;
}

// Copies pixel for pixel without scaling, from the lower left corner; a multisampled frame must be
// resolved first.
void RenderTarget::CopyToScreen() const {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, _plainFramebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, _width, _height, 0, 0, _width, _height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

}  // namespace qor::engine::gfx
