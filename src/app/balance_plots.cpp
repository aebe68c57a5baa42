#include "app/balance_plots.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

extern char** environ;

namespace Qor::App {

namespace {

constexpr const char* kPackage = "python3-matplotlib";

// Runs a program found on PATH with its stdout sent to stderr, so that the report's own stdout
// carries only its summary; the exit code, or -1 when it could not run or was ended by a signal.
int RunToStderr(std::vector<std::string> argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The same through the shell with its output sent to `redirect`.
int RunRedirected(const char* redirect, std::vector<std::string> argv) {
  std::vector<std::string> shell = {"sh", "-c", std::string("\"$@\" ") + redirect, "sh"};
  shell.insert(shell.end(), argv.begin(), argv.end());
  return RunToStderr(std::move(shell));
}
int RunSilently(std::vector<std::string> argv) { return RunRedirected(">/dev/null 2>&1", std::move(argv)); }

// Debian's interpreter: the one its python3-matplotlib serves, whatever other python3 comes first
// on PATH.
std::string Python() { return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

}  // namespace

bool BalancePlots::Ready() { return RunSilently({Python(), "-c", "import matplotlib"}) == 0; }

const std::vector<BalancePlots::Plot>& BalancePlots::All() {
  static const std::vector<Plot> plots = {
      {"army.png", "Army and upgrade levels against the enemy level, level by level (cheapest)"},
      {"coins.png", "Coins held at the end of each level against the cheapest next price (cheapest)"},
      {"attempts.png", "Attempts per level for every policy; a cross marks a wall"},
      {"margin.png",
       "The hardest stage's margin per level: the share of the army alive after the victory's worst stage"},
      {"time.png", "Game time per level: fighting and waiting (cheapest)"},
  };
  return plots;
}

std::string BalancePlots::ScriptPath() {
  const char* dir = std::getenv("QOR_TOOLS_DIR");
  return std::string(dir && *dir ? dir : QOR_TOOLS_DIR) + "/balance_plots.py";
}

std::string BalancePlots::EnsureMatplotlib() {
  if (RunSilently({Python(), "--version"}) != 0) return "python3 is missing: install the Debian package python3";
  if (Ready()) return {};
  std::vector<std::string> prefix;
  if (geteuid() != 0) {
    if (RunSilently({"sudo", "-n", "true"}) != 0)
      return fmt::format("matplotlib is missing and installing it needs root or sudo: apt-get install {}", kPackage);
    prefix = {"sudo", "-n"};
  }
  auto apt = [&prefix](std::vector<std::string> args) {
    std::vector<std::string> argv = prefix;
    argv.insert(argv.end(), {"env", "DEBIAN_FRONTEND=noninteractive", "apt-get"});
    argv.insert(argv.end(), args.begin(), args.end());
    return RunToStderr(std::move(argv));
  };
  std::fprintf(stderr, "qor balance: installing %s for the plots\n", kPackage);
  const std::vector<std::string> install = {"install", "-y", "--no-install-recommends", kPackage};
  // A fresh machine may not know the package yet: read the package lists once and try again.
  if (apt(install) != 0 && (apt({"update"}) != 0 || apt(install) != 0))
    return fmt::format("apt-get could not install {}", kPackage);
  if (!Ready()) return fmt::format("{} was installed, but python3 still cannot import matplotlib", kPackage);
  return {};
}

std::string BalancePlots::Draw(const std::filesystem::path& dir) {
  if (std::string missing = EnsureMatplotlib(); !missing.empty()) return missing;
  const std::string script = ScriptPath();
  if (!std::filesystem::exists(script)) return "the plot script is missing: " + script;
  // The script names each file it wrote on stdout; the page links them, so only its errors show.
  const int code = RunRedirected(">/dev/null", {Python(), script, dir.string()});
  if (code != 0) return fmt::format("{} failed (exit code {})", script, code);
  for (const Plot& plot : All())
    if (!std::filesystem::exists(dir / plot.file)) return fmt::format("{} did not draw {}", script, plot.file);
  return {};
}

}  // namespace Qor::App
