#pragma once
// Runs a list of commands as child processes, a bounded number at a time, and hands each line
// a child writes on its stdout to the caller as it arrives. Children inherit stderr. Used by the
// balance report to play its runs in parallel, each in a process of its own.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Qor::App {

class ChildPool {
 public:
  struct Ended {
    int exitCode = -1;  // -1 when ended by a signal
    int signal = 0;
    double wallSeconds = 0;
    double cpuSeconds = 0;  // user and system time of the child
  };
  using Line = std::function<void(size_t command, const std::string& line)>;
  using Done = std::function<void(size_t command, const Ended& ended)>;
  using Tick = std::function<void()>;  // at least every kTickSeconds while children run

  static constexpr double kTickSeconds = 0.2;

  // Runs every command (argv[0] a path) with at most `parallel` at once, in order of the list.
  // Empty when all ran; otherwise why a child could not be started (the running ones are
  // waited for first).
  static std::string Run(const std::vector<std::vector<std::string>>& commands, int parallel, const Line& line,
                         const Done& done, const Tick& tick = {});
};

}  // namespace Qor::App
