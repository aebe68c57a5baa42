#pragma once
// Draws RenderFrames with OpenGL ES 3.0 through SDL2, in a window or offscreen at an exact size.
// Everything is drawn into our own framebuffer: windows get it copied to the screen on Present,
// screenshots read it back. A null renderer keeps handles and counts, and draws nothing.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas_viewport.h"
#include "platform/font.h"
#include "platform/mesh_data.h"
#include "platform/render_frame.h"
#include "platform/render_types.h"

namespace qor::engine::gfx {

class Renderer;
class GlContext;
class GpuResources;
class InstanceBatcher;
class UiBatcher;

struct RendererOptions {
  int msaaSamples = 4;  // 0 = no multisampling; capped to what the GPU offers
  bool vsync = true;    // windows only
  std::shared_ptr<const Font> font{};  // null = Font::LoadDefault()
};

struct RendererResult {
  RendererOutcome outcome = RendererOutcome::Ok;
  std::string error{};  // names the cause, e.g. the SDL or GL message or the missing font's path
  std::unique_ptr<Renderer> renderer{};
};

class Renderer {
 public:
  static RendererResult CreateWindow(std::string title, int width, int height,
                                     RendererOptions options = {});
  // Draws at exactly width x height px with no display (SDL's offscreen driver, or a hidden
  // window when SDL_VIDEODRIVER names another driver).
  static RendererResult CreateOffscreen(int width, int height, RendererOptions options = {});
  // No GPU: uploads give working handles, Draw counts what it would draw, pixels are not kept.
  static std::unique_ptr<Renderer> CreateNull(std::shared_ptr<const Font> font = nullptr);

  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // None for an empty mesh or one whose indices point past its vertices.
  MeshHandle UploadMesh(const MeshData& mesh);
  void ReleaseMesh(MeshHandle mesh);
  // `rgba` holds width x height x 4 bytes, top row first; none when it does not.
  TextureHandle UploadTexture(int width, int height, const std::vector<uint8_t>& rgba,
                              TextureOptions options = {});
  void ReleaseTexture(TextureHandle texture);

  void Draw(const RenderFrame& frame);
  // Shows the frame in the window; offscreen, waits until the frame is finished.
  void Present();
  // The last drawn frame, top row first, opaque.
  bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);
  // Writes the last drawn frame as a PNG file, whole or not at all; empty when it worked,
  // otherwise why not, naming the file.
  std::string SavePng(const std::filesystem::path& path);
  RenderStats LastStats() const { return _stats; }

  // Handles window events: true once the user asked to quit. Pointer and key events are kept
  // for TakeEvents.
  bool PollQuit();
  // Moves the events gathered by PollQuit into `out` (replacing its contents).
  void TakeEvents(std::vector<WindowEvent>& out);
  void SetVsync(bool on);

  bool IsNull() const { return _gl == nullptr; }
  const Font* GetFont() const { return _font.get(); }
  std::shared_ptr<const Font> SharedFont() const { return _font; }
  // Framebuffer size and where the canvas sits in it.
  int Width() const { return _width; }
  int Height() const { return _height; }
  CanvasViewport Viewport() const { return FitCanvas(_width, _height); }
  std::string DeviceName() const;  // the GL renderer string; "null" without a GPU

 private:
  struct Passes;

  Renderer();
  static RendererResult Create(bool window, const std::string& title, int width, int height,
                               RendererOptions options);

  // ~Renderer frees the GPU objects while the context is still current, then the context.
  std::unique_ptr<GlContext> _gl;  // null for the null renderer
  std::unique_ptr<Passes> _passes;
  std::unique_ptr<GpuResources> _resources;
  std::unique_ptr<InstanceBatcher> _meshBatcher;
  std::unique_ptr<UiBatcher> _uiBatcher;
  std::shared_ptr<const Font> _font;
  std::vector<WindowEvent> _events;
  RenderStats _stats;
  int _width = 0, _height = 0;
  int _msaaSamples = 0;
  bool _drawn = false;
};

}  // namespace qor::engine::gfx
