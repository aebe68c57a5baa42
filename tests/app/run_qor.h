#pragma once
// Runs the real `qor` executable with arguments (and environment settings in front), as a user
// would from a shell, and collects its exit code and everything it printed.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace test {

struct CommandRun {
  int exitCode = -1;
  std::string out;  // stdout and stderr together
};

inline CommandRun RunQor(const std::string& arguments, const std::string& environment = "SDL_VIDEODRIVER=offscreen") {
  CommandRun run;
  const std::string command = "env " + environment + " " + QOR_EXE + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 512> buffer{};
  while (fgets(buffer.data(), buffer.size(), pipe)) run.out += buffer.data();
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace test
