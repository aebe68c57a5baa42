#pragma once
// The window and its OpenGL ES 3.0 context: on the desktop an SDL window (an offscreen context
// still has a hidden or driverless one behind it, since that is how SDL hands out contexts); in a
// browser page the page's canvas and its WebGL 2 context.

#include <memory>
#include <string>
#include <vector>

#include "platform/render_types.h"

struct SDL_Window;

namespace qor::engine::gfx {

class GlContext;

struct GlContextResult {
  RendererOutcome outcome = RendererOutcome::Ok;
  std::string error;
  std::unique_ptr<GlContext> context;
};

class GlContext {
 public:
  enum class Kind { Window, Offscreen };

  static GlContextResult Create(Kind kind, const std::string& title, int width, int height);
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  Kind GetKind() const { return _kind; }
  void MakeCurrent() const;
  void Swap() const;
  bool SetVsync(bool on) const;
  void DrawableSize(int& width, int& height) const;
  // Drains pending window events into `out`, pointer positions in drawable px. True when the
  // user asked to quit (closed the window).
  bool PollEvents(std::vector<WindowEvent>& out) const;
  const std::string& DeviceName() const { return _deviceName; }
  const std::string& VideoDriver() const { return _videoDriver; }

 private:
  GlContext() = default;

  Kind _kind = Kind::Offscreen;
  // The page's canvas needs no window or video start of its own.
  [[maybe_unused]] SDL_Window* _window = nullptr;
  void* _context = nullptr;
  [[maybe_unused]] bool _videoStarted = false;
  std::string _deviceName, _videoDriver;
};

}  // namespace qor::engine::gfx
