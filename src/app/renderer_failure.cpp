/*
 * Turns a failed renderer result into a stderr message and an exit code, adding the virtual
 * display hint unless the font is missing.
 */
#include "app/renderer_failure.h"

#include <cstdio>

namespace Qor::App {

namespace gfx = qor::engine::gfx;

namespace {
// Carries its own newline, so the formats ending in it add none.
constexpr const char* kXvfbLine = "    xvfb-run -s '-screen 0 1080x1920x24' qor play\n";
}  // namespace

int ReportRendererFailure(const char* command, const gfx::RendererResult& result) {
  switch (result.outcome) {
    case gfx::RendererOutcome::FontMissing:
      std::fprintf(stderr, "%s: %s\n", command, result.error.c_str());
      return kExitFontMissing;
    case gfx::RendererOutcome::NoDisplay:
      std::fprintf(stderr, "%s: %s\n  On a machine without a screen, run it under a virtual display:\n%s", command,
                   result.error.c_str(), kXvfbLine);
      return kExitNoDisplay;
    // Any other outcome lands here, so call this only after a failure: even a success would return
    // 3.
    default:
      std::fprintf(stderr,
                   "%s: no OpenGL ES 3.0 to draw with: %s\n"
                   "  Software GL works (Mesa's llvmpipe); without a screen, run under xvfb-run:\n%s",
                   command, result.error.c_str(), kXvfbLine);
      return kExitNoDisplay;
  }
}

}  // namespace Qor::App
