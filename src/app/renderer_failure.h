#pragma once
// What a front end tells the user when the renderer could not start, and the exit code for it.

#include "platform/renderer.h"

namespace Qor::App {

inline constexpr int kExitNoDisplay = 3;   // no display, window or OpenGL ES 3.0 context
inline constexpr int kExitFontMissing = 4;  // the UI font could not be loaded

// Prints the cause and what to do about it on stderr; returns the exit code.
int ReportRendererFailure(const char* command, const qor::engine::gfx::RendererResult& result);

}  // namespace Qor::App
