// The page's canvas and its WebGL 2 context (OpenGL ES 3.0 to the renderer), and the canvas's
// pointer, touch and key events. The browser owns the frame loop: the page presents what was
// drawn when the frame function returns, so Swap has nothing to do.

#include <GLES3/gl3.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <string>
#include <vector>

#include "platform/gl_context.h"

namespace qor::engine::gfx {
namespace {

constexpr const char* kCanvas = "#canvas";

// Events arrive from the browser between frames; PollEvents hands them over.
std::vector<WindowEvent>& Queue() {
  static std::vector<WindowEvent> queue;
  return queue;
}

// A point of the tab (CSS px from its top left, as events give it) in the canvas's drawing-buffer
// px, wherever the page placed and scaled the canvas; outside the canvas it lies on the bars.
// clang-format off
EM_JS(void, qor_canvas_point, (double clientX, double clientY, float* out), {
  const canvas = Module.canvas;
  const box = canvas.getBoundingClientRect();
  HEAPF32[out >> 2] = box.width > 0 ? (clientX - box.left) * canvas.width / box.width : 0;
  HEAPF32[(out >> 2) + 1] = box.height > 0 ? (clientY - box.top) * canvas.height / box.height : 0;
});
// clang-format on

void PushPointer(WindowEvent::Kind kind, double clientX, double clientY) {
  float point[2] = {0, 0};
  qor_canvas_point(clientX, clientY, point);
  WindowEvent e;
  e.kind = kind;
  e.position = {point[0], point[1]};
  Queue().push_back(std::move(e));
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* event, void*) {
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
    PushPointer(WindowEvent::Kind::PointerMove, event->clientX, event->clientY);
    return EM_FALSE;
  }
  if (event->button != 0) return EM_FALSE;
  PushPointer(type == EMSCRIPTEN_EVENT_MOUSEDOWN ? WindowEvent::Kind::PointerDown : WindowEvent::Kind::PointerUp,
              event->clientX, event->clientY);
  return EM_TRUE;
}

// One finger plays: the first touch of a gesture is the pointer, as a mouse's left button is.
// Taken touches send no emulated mouse events after them, so a tap is not counted twice.
EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* event, void*) {
  static long finger = -1;
  for (int i = 0; i < event->numTouches; ++i) {
    const EmscriptenTouchPoint& touch = event->touches[i];
    if (!touch.isChanged) continue;
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART && finger < 0) {
      finger = touch.identifier;
      PushPointer(WindowEvent::Kind::PointerDown, touch.clientX, touch.clientY);
    } else if (touch.identifier == finger) {
      if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
        PushPointer(WindowEvent::Kind::PointerMove, touch.clientX, touch.clientY);
      } else {
        // A cancelled touch (the browser took the gesture) ends without a tap.
        if (type == EMSCRIPTEN_EVENT_TOUCHEND) PushPointer(WindowEvent::Kind::PointerUp, touch.clientX, touch.clientY);
        finger = -1;
      }
    }
  }
  return EM_TRUE;
}

// The game's key names are the desktop's; the browser names keys its own way.
std::string KeyName(const EmscriptenKeyboardEvent& event) {
  const std::string key = event.key;
  if (key == " ") return "Space";
  if (key == "Enter") return "Return";
  if (key == "ArrowLeft") return "Left";
  if (key == "ArrowRight") return "Right";
  if (key == "ArrowUp") return "Up";
  if (key == "ArrowDown") return "Down";
  if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') return std::string(1, static_cast<char>(key[0] - 'a' + 'A'));
  return key;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void*) {
  if (event->repeat) return EM_FALSE;
  WindowEvent e;
  e.kind = type == EMSCRIPTEN_EVENT_KEYDOWN ? WindowEvent::Kind::KeyDown : WindowEvent::Kind::KeyUp;
  e.key = KeyName(*event);
  Queue().push_back(std::move(e));
  return EM_FALSE;  // the page's own keys (reload, devtools) keep working
}

void Listen() {
  emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, OnMouse);
  // Up and move on the whole page: a press that leaves the canvas still ends.
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, OnMouse);
  emscripten_set_mousemove_callback(kCanvas, nullptr, EM_TRUE, OnMouse);
  emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnKey);
}

std::string GlString(GLenum name) {
  const auto* text = reinterpret_cast<const char*>(glGetString(name));
  return text != nullptr ? text : "";
}

}  // namespace

GlContextResult GlContext::Create(Kind kind, const std::string&, int width, int height) {
  if (width <= 0 || height <= 0) return {RendererOutcome::WindowFailed, "window size must be positive", nullptr};
  // The canvas keeps the game's own size; the page scales it to the tab with bars around it.
  if (emscripten_set_canvas_element_size(kCanvas, width, height) != EMSCRIPTEN_RESULT_SUCCESS)
    return {RendererOutcome::NoDisplay, "the page has no canvas to draw on", nullptr};
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  attributes.alpha = EM_FALSE;
  // Frames are drawn into our own framebuffer, so the canvas needs no depth buffer of its own.
  attributes.depth = EM_FALSE;
  attributes.stencil = EM_FALSE;
  attributes.antialias = EM_FALSE;
  // The screenshot a test takes reads the canvas after the frame was shown.
  attributes.preserveDrawingBuffer = EM_TRUE;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle = emscripten_webgl_create_context(kCanvas, &attributes);
  if (handle <= 0) return {RendererOutcome::ContextFailed, "this browser gives no WebGL 2 context", nullptr};
  std::unique_ptr<GlContext> gl(new GlContext());
  gl->_kind = kind;
  gl->_context = reinterpret_cast<void*>(static_cast<intptr_t>(handle));
  gl->_videoDriver = "webgl2";
  emscripten_webgl_make_context_current(handle);
  const std::string version = GlString(GL_VERSION);
  if (version.rfind("OpenGL ES 3", 0) != 0)
    return {RendererOutcome::ContextFailed, "the GL context is not OpenGL ES 3 (got \"" + version + "\")", nullptr};
  gl->_deviceName = GlString(GL_RENDERER);
  if (kind == Kind::Window) Listen();
  return {RendererOutcome::Ok, {}, std::move(gl)};
}

GlContext::~GlContext() {
  const auto handle = static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(reinterpret_cast<intptr_t>(_context));
  if (handle > 0) emscripten_webgl_destroy_context(handle);
}

void GlContext::MakeCurrent() const {
  const auto handle = static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(reinterpret_cast<intptr_t>(_context));
  if (emscripten_webgl_get_current_context() != handle) emscripten_webgl_make_context_current(handle);
}

void GlContext::Swap() const {}

// The browser paces frames at the display's rate.
bool GlContext::SetVsync(bool) const { return true; }

void GlContext::DrawableSize(int& width, int& height) const { emscripten_get_canvas_element_size(kCanvas, &width, &height); }

bool GlContext::PollEvents(std::vector<WindowEvent>& out) const {
  std::vector<WindowEvent>& queue = Queue();
  out.insert(out.end(), std::make_move_iterator(queue.begin()), std::make_move_iterator(queue.end()));
  queue.clear();
  return false;  // a tab is closed, never asked to quit
}

}  // namespace qor::engine::gfx
