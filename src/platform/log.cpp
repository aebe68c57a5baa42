/*
 * Hands each line to the capture sink when one is set, then prints it to stderr, where only the
 * user level ignores the switch.
 */
#include "platform/log.h"

#include <cstdio>

namespace qor::engine {
namespace {
bool g_enabled = false;
Log::Sink& CaptureSink() {
  static Log::Sink sink;
  return sink;
}
}  // namespace

void Log::SetEnabled(bool enabled) { g_enabled = enabled; }
bool Log::Enabled() { return g_enabled; }
void Log::SetCapture(Sink sink) { CaptureSink() = std::move(sink); }

void Log::Write(LogLevel level, std::string_view line) {
  if (auto& sink = CaptureSink()) sink(level, line);
  if (level == LogLevel::User) {
    // The explicit length is needed because a string_view need not end in a NUL.
    std::fprintf(stderr, "qor: %.*s\n", static_cast<int>(line.size()), line.data());
    return;
  }
  if (!g_enabled) return;
  std::fprintf(stderr, "[%s] %.*s\n", level == LogLevel::Error ? "error" : "info", static_cast<int>(line.size()),
               line.data());
}

}  // namespace qor::engine
