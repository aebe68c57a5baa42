/*
 * Turns a RenderFrame into pixels. Draw batches the meshes and UI on the CPU, counts them, then
 * runs the scene pass and the UI pass into one render target, which Present copies to the window
 * and ReadPixels and SavePng read back. A null `_gl` marks the renderer without a GPU, and the GL
 * steps are skipped on it. GL calls act on whichever context is current, so the methods that reach
 * the GPU make their own current first. Input runs separately: PollQuit gathers events and
 * TakeEvents hands them over.
 */
#include "platform/renderer.h"

#include <GLES3/gl3.h>
#include <stb_image_write.h>

#include <utility>

#include "platform/frame_stats.h"
#include "platform/gl_context.h"
#include "platform/gpu_resources.h"
#include "platform/instance_batcher.h"
#include "platform/render_target.h"
#include "platform/scene_pass.h"
#include "platform/ui_batcher.h"
#include "platform/ui_pass.h"
#include "platform/whole_file.h"

namespace qor::engine::gfx {
namespace {

// Bars around the canvas when the window's aspect differs from the portrait canvas.
constexpr Color kLetterbox = Color::Rgb(12, 14, 22);
// Events nobody takes are dropped past this, oldest first.
constexpr size_t kMaxQueuedEvents = 256;

}  // namespace

struct Renderer::Passes {
  ScenePass scene;
  UiPass ui;
  RenderTarget target;
};

// The batchers exist even without a GPU because Draw fills them before it looks at `_gl`; Create
// or CreateNull sets the rest.
Renderer::Renderer()
    : _meshBatcher(std::make_unique<InstanceBatcher>()), _uiBatcher(std::make_unique<UiBatcher>()) {}

// Also runs when Create gives up after the context was made, so partly set up passes are freed
// here too.
Renderer::~Renderer() {
  if (_gl != nullptr) _gl->MakeCurrent();
  _passes.reset();
  _resources.reset();
  _gl.reset();
}

RendererResult Renderer::CreateWindow(std::string title, int width, int height, RendererOptions options) {
  return Create(true, title, width, height, std::move(options));
}

RendererResult Renderer::CreateOffscreen(int width, int height, RendererOptions options) {
  return Create(false, "qor offscreen", width, height, std::move(options));
}

// Takes the canvas's own size, so Viewport has real dimensions to fit. The font may stay null, as
// nothing is loaded here.
std::unique_ptr<Renderer> Renderer::CreateNull(std::shared_ptr<const Font> font) {
  std::unique_ptr<Renderer> r(new Renderer());
  r->_resources = std::make_unique<GpuResources>(false);
  r->_font = std::move(font);
  r->_width = static_cast<int>(kCanvasWidth);
  r->_height = static_cast<int>(kCanvasHeight);
  return r;
}

RendererResult Renderer::Create(bool window, const std::string& title, int width, int height,
                                RendererOptions options) {
  // The font is settled before the context, so a missing font fails without opening a window.
  std::shared_ptr<const Font> font = std::move(options.font);
  if (font == nullptr) {
    FontResult loaded = Font::LoadDefault();
    if (loaded.outcome != FontOutcome::Ok) return {RendererOutcome::FontMissing, loaded.error, nullptr};
    font = std::move(loaded.font);
  }
  GlContextResult context =
      GlContext::Create(window ? GlContext::Kind::Window : GlContext::Kind::Offscreen, title, width, height);
  if (context.outcome != RendererOutcome::Ok) return {context.outcome, context.error, nullptr};

  std::unique_ptr<Renderer> r(new Renderer());
  r->_gl = std::move(context.context);
  // The context must be current before the resources and passes are built and initialised.
  r->_gl->MakeCurrent();
  r->_font = std::move(font);
  r->_msaaSamples = options.msaaSamples;
  r->_resources = std::make_unique<GpuResources>(true);
  r->_passes = std::make_unique<Passes>();
  if (window) {
    // A window's drawable size in pixels can differ from the size asked for, as on high-density
    // displays, so it is read back.
    r->_gl->DrawableSize(r->_width, r->_height);
  } else {
    r->_width = width;
    r->_height = height;
  }
  std::string error;
  // Stops at the first step that fails, so `error` holds that step's reason.
  if (!r->_passes->scene.Init(error) || !r->_passes->ui.Init(error) ||
      !r->_passes->target.Resize(r->_width, r->_height, r->_msaaSamples, error)) {
    return {RendererOutcome::GpuSetupFailed, "GPU setup on " + r->_gl->DeviceName() + ": " + error, nullptr};
  }
  r->_passes->ui.SetFont(*r->_font);
  if (window) r->_gl->SetVsync(options.vsync);
  return {RendererOutcome::Ok, {}, std::move(r)};
}

MeshHandle Renderer::UploadMesh(const MeshData& mesh) {
  if (_gl != nullptr) _gl->MakeCurrent();
  return _resources->AddMesh(mesh);
}

void Renderer::ReleaseMesh(MeshHandle mesh) {
  if (_gl != nullptr) _gl->MakeCurrent();
  _resources->RemoveMesh(mesh);
}

TextureHandle Renderer::UploadTexture(int width, int height, const std::vector<uint8_t>& rgba,
                                      TextureOptions options) {
  if (_gl != nullptr) _gl->MakeCurrent();
  return _resources->AddTexture(width, height, rgba.data(), rgba.size(), options);
}

void Renderer::ReleaseTexture(TextureHandle texture) {
  if (_gl != nullptr) _gl->MakeCurrent();
  _resources->RemoveTexture(texture);
}

// Batching and counting come before the null check, so LastStats works without a GPU too.
void Renderer::Draw(const RenderFrame& frame) {
  _meshBatcher->Build(frame.meshes);
  _uiBatcher->Build(frame.ui, _font.get());
  _stats = CountFrame(frame, *_meshBatcher, *_uiBatcher, *_resources);
  if (_gl == nullptr) return;

  _gl->MakeCurrent();
  // The target follows the window's current size before it is bound. `_width` and `_height` change
  // only after a successful Resize, as Viewport and the pointer mapping rely on them.
  if (_gl->GetKind() == GlContext::Kind::Window) {
    int w = 0, h = 0;
    _gl->DrawableSize(w, h);
    std::string error;
    // A minimised window reports no size; keep the old target until it comes back.
    if (w > 0 && h > 0 && _passes->target.Resize(w, h, _msaaSamples, error)) {
      _width = w;
      _height = h;
    }
  }
  RenderTarget& target = _passes->target;
  target.BindForDrawing();
  // glClear obeys the scissor box and the depth mask, so both are reset first; otherwise state
  // left by earlier drawing could keep old pixels or depth. The clear covers the whole target, and
  // what lies outside the canvas viewport keeps this colour as the bars.
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, target.Width(), target.Height());
  glClearColor(kLetterbox.r, kLetterbox.g, kLetterbox.b, 1.0f);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const CanvasViewport viewport = FitCanvas(target.Width(), target.Height());
  // GL measures a viewport's y from the bottom edge, hence BottomY with the target's height.
  glViewport(viewport.x, viewport.BottomY(target.Height()), viewport.width, viewport.height);
  // The lower bound of 1 avoids a division by zero when the fitted height is 0.
  const float aspect = static_cast<float>(viewport.width) / static_cast<float>(std::max(viewport.height, 1));
  // The UI is drawn after the scene to land on top of it, and Resolve comes last so the plain
  // buffer holds both.
  _passes->scene.Draw(frame, *_meshBatcher, *_resources, aspect);
  _passes->ui.Draw(*_uiBatcher, *_resources, viewport);
  target.Resolve();
  _drawn = true;
}

void Renderer::Present() {
  if (_gl == nullptr) return;
  _gl->MakeCurrent();
  if (_gl->GetKind() == GlContext::Kind::Window) {
    _passes->target.CopyToScreen();
    _gl->Swap();
  } else {
    // Nothing to show offscreen: wait for the frame, so a frame loop is paced by real work.
    glFinish();
  }
}

bool Renderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
  // Before the first Draw there is no frame to read. `width` and `height` are written only on
  // success.
  if (_gl == nullptr || !_drawn) return false;
  _gl->MakeCurrent();
  if (!_passes->target.Read(rgba)) return false;
  width = _passes->target.Width();
  height = _passes->target.Height();
  return true;
}

std::string Renderer::SavePng(const std::filesystem::path& path) {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  if (!ReadPixels(rgba, w, h)) return "could not write " + path.string() + ": there is no drawn frame to read back";
  // Encoded in memory and written whole: the library's own file writer does not check its writes,
  // so a full disk would leave a short file reported as written.
  std::string png;
  // The encoder may deliver the PNG in several pieces, so each is appended. The lambda captures
  // nothing, which lets it convert to the plain function pointer the library takes; the string
  // travels as `context`.
  const auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  // Four channels, with rows `w * 4` bytes apart: a 100 px wide frame has 400-byte rows.
  if (stbi_write_png_to_func(append, &png, w, h, 4, rgba.data(), w * 4) == 0 || png.empty())
    return "could not write " + path.string() + ": the image could not be encoded";
  return WriteWholeFile(path, png);
}

bool Renderer::PollQuit() {
  if (_gl == nullptr) return false;
  const size_t before = _events.size();
  const bool quit = _gl->PollEvents(_events);
  const CanvasViewport viewport = Viewport();
  // Only events added by this poll are converted to canvas pixels; earlier ones already were, and
  // a second conversion would move them. An empty key name marks a pointer event.
  for (size_t i = before; i < _events.size(); ++i) {
    if (_events[i].key.empty()) _events[i].position = viewport.ToCanvas(_events[i].position);
  }
  // With 300 events queued, the first 44 go and the newest 256 stay.
  if (_events.size() > kMaxQueuedEvents) {
    _events.erase(_events.begin(), _events.end() - static_cast<ptrdiff_t>(kMaxQueuedEvents));
  }
  return quit;
}

void Renderer::TakeEvents(std::vector<WindowEvent>& out) {
  // Clearing before the swap leaves the queue empty.
  out.clear();
  std::swap(out, _events);
}

void Renderer::SetVsync(bool on) {
  if (_gl != nullptr) _gl->SetVsync(on);
}

std::string Renderer::DeviceName() const { return _gl != nullptr ? _gl->DeviceName() : "null"; }

}  // namespace qor::engine::gfx
