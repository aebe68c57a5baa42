/*
 * Runs the children from a single loop on the caller's thread, so the callbacks need no locking
 * among themselves. Each round fills the free places, polls the stdout pipes, and reads one chunk
 * from each pipe that has something. End of output is the sign that a child is done; it is then
 * reaped and its place becomes free.
 */
#include "app/child_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fmt/format.h>

extern char** environ;

namespace Qor::App {

namespace {

using Clock = std::chrono::steady_clock;

// pending holds the start of a line whose newline has not arrived yet.
struct Child {
  size_t command = 0;
  pid_t pid = -1;
  int out = -1;  // the read end of its stdout
  std::string pending;
  Clock::time_point started;
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// Starts one child with its stdout on a pipe; an error text when it could not.
std::string Spawn(const std::vector<std::string>& argv, Child& child) {
  int pipeEnds[2];
  // Close-on-exec keeps other children from inheriting these ends; a stray copy of the write end
  // would delay the end of output. The copy made on stdout by dup2 does not carry the flag and
  // survives the exec.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return fmt::format("no pipe for a child: {}", std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  // posix_spawn takes non-const char pointers, so they point into this copy, which must not change
  // until the call is over.
  std::vector<std::string> args = argv;
  std::vector<char*> pointers;
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  // Returns the error number itself instead of setting errno. The path is used as given, without a
  // PATH search.
  const int failed = posix_spawn(&child.pid, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this write end, its read would never see end of output.
  close(pipeEnds[1]);
  if (failed != 0) {
    close(pipeEnds[0]);
    return fmt::format("{} could not be started: {}", argv[0], std::strerror(failed));
  }
  child.out = pipeEnds[0];
  child.started = Clock::now();
  return {};
}

ChildPool::Ended Reap(Child& child) {
  ChildPool::Ended ended;
  int status = 0;
  rusage usage{};
  // wait4 also gives the resource usage of this one child; a wait interrupted by a signal is
  // repeated.
  while (wait4(child.pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  ended.wallSeconds = std::chrono::duration<double>(Clock::now() - child.started).count();
  ended.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  if (WIFEXITED(status)) ended.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
  return ended;
}

}  // namespace

std::string ChildPool::Run(const std::vector<std::vector<std::string>>& commands, int parallel, const Line& line,
                           const Done& done, const Tick& tick) {
  std::vector<Child> running;
  std::string error;
  size_t next = 0;
  while (next < commands.size() || !running.empty()) {
    // A limit of 0 or less works as 1; otherwise the loop would never start a child.
    while (error.empty() && next < commands.size() && static_cast<int>(running.size()) < std::max(parallel, 1)) {
      Child child;
      child.command = next;
      error = Spawn(commands[next], child);
      if (!error.empty()) break;
      running.push_back(std::move(child));
      ++next;
    }
    if (!error.empty()) next = commands.size();  // start no more; finish the running ones
    if (running.empty()) break;

    // Rebuilt each round so that fds[i] belongs to running[i].
    std::vector<pollfd> fds;
    for (const Child& child : running) fds.push_back({child.out, POLLIN, 0});
    const int ready = poll(fds.data(), fds.size(), static_cast<int>(kTickSeconds * 1000));
    if (tick) tick();
    if (ready <= 0) continue;
    // Goes backwards because erasing shifts the later entries: with three children, removing index
    // 1 moves index 2, which was already handled.
    for (size_t i = running.size(); i-- > 0;) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Child& child = running[i];
      char chunk[8192];
      const ssize_t n = read(child.out, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        child.pending.append(chunk, static_cast<size_t>(n));
        // A chunk can hold several lines or part of one: "a\nb" hands over "a" and keeps "b" for
        // the next read.
        for (size_t nl; (nl = child.pending.find('\n')) != std::string::npos;) {
          const std::string text = child.pending.substr(0, nl);
          child.pending.erase(0, nl + 1);
          if (line) line(child.command, text);
        }
        continue;
      }
      // End of its output: the child has finished (or closed its stdout, and finishes now).
      if (!child.pending.empty() && line) line(child.command, child.pending);
      close(child.out);
      // Blocks until the child exits, even if it closed its stdout earlier.
      const Ended ended = Reap(child);
      if (done) done(child.command, ended);
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  return error;
}

}  // namespace Qor::App
