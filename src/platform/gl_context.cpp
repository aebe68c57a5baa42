/*
 * Opens an SDL window with an OpenGL ES 3 context, reports failures as outcomes with a message,
 * and turns SDL events into WindowEvents. Create works in a fixed order: video, attributes,
 * window, context, version check. Each step is recorded in the GlContext as it succeeds, so an
 * early return destroys the half-built object and the destructor undoes just what was done. SDL is
 * reached through the table that Sdl() returns, whose load error is checked before anything else.
 */
#include "platform/gl_context.h"

#include <GLES3/gl3.h>
#include "platform/sdl_library.h"

#include <cstdlib>
#include <cstring>

namespace qor::engine::gfx {
namespace {

constexpr const char* kOffscreenDriver = "offscreen";

// Starts SDL video for the kind asked. Offscreen prefers SDL's driverless "offscreen" video (a
// real GLES context with no display), unless SDL_VIDEODRIVER says otherwise or video is already
// running for a window; a hidden window of the running driver serves then.
bool StartVideo(GlContext::Kind kind, std::string& error) {
  if (!Sdl().error.empty()) {
    error = "SDL could not be loaded: " + Sdl().error;
    return false;
  }
  const bool driverChosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
  const bool videoRunning = Sdl().SDL_WasInit(SDL_INIT_VIDEO) != 0;
  if (kind == GlContext::Kind::Offscreen && !driverChosen && !videoRunning) {
    // The hint is set only around this start, so a later start for a window is free to pick a real
    // display driver.
    Sdl().SDL_SetHint(SDL_HINT_VIDEODRIVER, kOffscreenDriver);
    const bool started = Sdl().SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    Sdl().SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (started) return true;
    // Kept as a prefix: if the second try below fails as well, the message tells both reasons.
    error = std::string("offscreen video driver: ") + Sdl().SDL_GetError() + "; ";
  }
  // SDL counts these starts, so a success while video is already running still needs its own
  // SDL_QuitSubSystem, which the destructor makes.
  if (Sdl().SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  error += std::string("SDL video would not start: ") + Sdl().SDL_GetError() +
           " (no display? run under xvfb-run, or set SDL_VIDEODRIVER=offscreen)";
  return false;
}

std::string GlString(GLenum name) {
  const auto* text = reinterpret_cast<const char*>(glGetString(name));
  // glGetString returns null on failure, and a std::string must not be built from null.
  return text != nullptr ? text : "";
}

}  // namespace

GlContextResult GlContext::Create(Kind kind, const std::string& title, int width, int height) {
  // Checked before video starts, so a bad size leaves SDL untouched.
  if (width <= 0 || height <= 0) {
    return {RendererOutcome::WindowFailed, "window size must be positive", nullptr};
  }
  std::string error;
  if (!StartVideo(kind, error)) return {RendererOutcome::NoDisplay, error, nullptr};
  std::unique_ptr<GlContext> gl(new GlContext());
  gl->_kind = kind;
  // From here on the destructor owes SDL one SDL_QuitSubSystem, whichever return is taken.
  gl->_videoStarted = true;
  gl->_videoDriver = Sdl().SDL_GetCurrentVideoDriver() != nullptr ? Sdl().SDL_GetCurrentVideoDriver() : "";
  // With no display SDL falls back to a driver that shows nothing; a window there would play
  // unseen. Only a driver the user chose on purpose may do that.
  if (kind == Kind::Window && std::getenv("SDL_VIDEODRIVER") == nullptr &&
      (gl->_videoDriver == kOffscreenDriver || gl->_videoDriver == "dummy")) {
    return {RendererOutcome::NoDisplay,
            "no display to open a window on (only SDL's \"" + gl->_videoDriver +
                "\" driver started; run under xvfb-run, or set SDL_VIDEODRIVER to choose a driver)",
            nullptr};
  }

  // GL attributes are global to SDL and read when the window and context are made, so leftovers
  // are cleared first and all are set before SDL_CreateWindow.
  Sdl().SDL_GL_ResetAttributes();
  Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  Sdl().SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  Sdl().SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  Sdl().SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  Sdl().SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // Frames are drawn into our own framebuffer, so the window needs no depth buffer of its own.
  Sdl().SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);

  Uint32 flags = SDL_WINDOW_OPENGL;
  flags |= kind == Kind::Window ? SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI : SDL_WINDOW_HIDDEN;
  gl->_window = Sdl().SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 width, height, flags);
  if (gl->_window == nullptr) {
    return {RendererOutcome::WindowFailed,
            "window could not be made (" + gl->_videoDriver + "): " + Sdl().SDL_GetError(), nullptr};
  }
  // SDL also makes the new context current, which the glGetString calls below rely on.
  gl->_context = Sdl().SDL_GL_CreateContext(gl->_window);
  if (gl->_context == nullptr) {
    return {RendererOutcome::ContextFailed,
            "no OpenGL ES 3.0 context (" + gl->_videoDriver + "): " + Sdl().SDL_GetError(), nullptr};
  }
  const std::string version = GlString(GL_VERSION);
  // rfind from position 0 is a prefix test: "OpenGL ES 3.2 Mesa" passes, a desktop "4.6.0" does
  // not.
  if (version.rfind("OpenGL ES 3", 0) != 0) {
    return {RendererOutcome::ContextFailed,
            "the GL context is not OpenGL ES 3 (got \"" + version + "\")", nullptr};
  }
  gl->_deviceName = GlString(GL_RENDERER);
  return {RendererOutcome::Ok, {}, std::move(gl)};
}

GlContext::~GlContext() {
  // Reverse order of creation: the context goes before its window, and video goes last. The null
  // checks cover a Create that stopped halfway.
  if (_context != nullptr) Sdl().SDL_GL_DeleteContext(_context);
  if (_window != nullptr) Sdl().SDL_DestroyWindow(_window);
  if (_videoStarted) Sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void GlContext::MakeCurrent() const {
  // Skips the switch when this context is already current on the calling thread.
  if (Sdl().SDL_GL_GetCurrentContext() != _context) Sdl().SDL_GL_MakeCurrent(_window, _context);
}

void GlContext::Swap() const { Sdl().SDL_GL_SwapWindow(_window); }

bool GlContext::SetVsync(bool on) const {
  // The swap interval belongs to the current context, so this one must be current first. The
  // result is false when the driver refuses the setting.
  MakeCurrent();
  return Sdl().SDL_GL_SetSwapInterval(on ? 1 : 0) == 0;
}

void GlContext::DrawableSize(int& width, int& height) const {
  Sdl().SDL_GL_GetDrawableSize(_window, &width, &height);
}

bool GlContext::PollEvents(std::vector<WindowEvent>& out) const {
  int windowW = 1, windowH = 1, drawableW = 1, drawableH = 1;
  Sdl().SDL_GetWindowSize(_window, &windowW, &windowH);
  DrawableSize(drawableW, drawableH);
  // Pointer events come in window units, which differ from pixels on high-density screens.
  const float sx = windowW > 0 ? static_cast<float>(drawableW) / static_cast<float>(windowW) : 1.0f;
  const float sy = windowH > 0 ? static_cast<float>(drawableH) / static_cast<float>(windowH) : 1.0f;
  // Scales a window position to pixels: in a window 800 units wide with 1600 px to draw on, sx is
  // 2 and x = 100 becomes 200.
  auto pointer = [&](WindowEvent::Kind kind, int x, int y) {
    WindowEvent e;
    e.kind = kind;
    e.position = {static_cast<float>(x) * sx, static_cast<float>(y) * sy};
    out.push_back(std::move(e));
  };
  bool quit = false;
  SDL_Event event;
  // Quitting does not end the loop, so events queued behind it still reach out, in the order they
  // came.
  while (Sdl().SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_QUIT:
        quit = true;
        break;
      case SDL_WINDOWEVENT:
        // SDL sends SDL_QUIT only when the last window closes, so this window's own close event
        // has to count too.
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) quit = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // Presses and releases of other buttons are dropped.
        if (event.button.button == SDL_BUTTON_LEFT) {
          pointer(event.type == SDL_MOUSEBUTTONDOWN ? WindowEvent::Kind::PointerDown
                                                    : WindowEvent::Kind::PointerUp,
                  event.button.x, event.button.y);
        }
        break;
      case SDL_MOUSEMOTION:
        pointer(WindowEvent::Kind::PointerMove, event.motion.x, event.motion.y);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // A held key makes SDL send repeated key-downs; only the first press is passed on.
        if (event.key.repeat == 0) {
          WindowEvent e;
          e.kind = event.type == SDL_KEYDOWN ? WindowEvent::Kind::KeyDown : WindowEvent::Kind::KeyUp;
          // The name comes from the key code, which follows the keyboard layout, not from the
          // key's physical place.
          e.key = Sdl().SDL_GetKeyName(event.key.keysym.sym);
          out.push_back(std::move(e));
        }
        break;
      default:
        break;
    }
  }
  return quit;
}

}  // namespace qor::engine::gfx
