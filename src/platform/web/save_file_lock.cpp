// The web build: under node, a lock file beside the save names the process holding it (the C
// library's file locks do nothing here, so two games could otherwise write one save). A lock
// file whose process is gone (killed, crashed) is stale and taken over, so no kill leaves a save
// locked for good. In a browser there is no process to name, and the page holds the save.
#include "platform/save_file_lock.h"

#include <emscripten.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include <fmt/format.h>

namespace qor::engine {

namespace {

// This process's id under node; 0 in a browser.
EM_JS(int, NodeProcessId, (), {
  return (typeof process === 'object' && process.versions && process.versions.node) ? process.pid : 0;
});

// Whether a process of that id runs (one of another user's counts: it exists).
EM_JS(int, NodeProcessRuns, (int pid), {
  try {
    process.kill(pid, 0);
    return 1;
  } catch (e) {
    return e.code === 'EPERM' ? 1 : 0;
  }
});

std::filesystem::path LockFileOf(const std::filesystem::path& save) {
  std::filesystem::path lock = save;
  lock += ".lock";
  return lock;
}

// The process id a lock file names; 0 when it names none (empty, or not a number).
int HolderOf(const std::filesystem::path& lockFile) {
  std::ifstream in(lockFile);
  int pid = 0;
  if (!(in >> pid) || pid <= 0) return 0;
  return pid;
}

}  // namespace

std::optional<SaveFileLock> SaveFileLock::Take(const std::filesystem::path& save, std::string& why) {
  const int self = NodeProcessId();
  if (self == 0) return SaveFileLock();
  const std::filesystem::path lockFile = LockFileOf(save);
  // Twice at most: a stale lock file is removed once, then made anew.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = open(lockFile.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
      const std::string text = fmt::format("{}\n", self);
      const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      close(fd);
      if (written) return SaveFileLock(lockFile);
      why = fmt::format("its lock file {} cannot be written", lockFile.string());
      unlink(lockFile.c_str());
      return std::nullopt;
    }
    if (errno != EEXIST) {
      why = fmt::format("its lock file {} cannot be made ({})", lockFile.string(), std::strerror(errno));
      return std::nullopt;
    }
    const int holder = HolderOf(lockFile);
    if (holder != 0 && holder != self && NodeProcessRuns(holder)) {
      why = fmt::format("another running game holds it (process {}, lock file {})", holder, lockFile.string());
      return std::nullopt;
    }
    unlink(lockFile.c_str());
  }
  why = fmt::format("another game took its lock file {} at the same moment", lockFile.string());
  return std::nullopt;
}

void SaveFileLock::Release() {
  if (lockFile_.empty()) return;
  // Only our own: a lock file another process made after ours was taken over stays.
  if (HolderOf(lockFile_) == NodeProcessId()) unlink(lockFile_.c_str());
  lockFile_.clear();
}

}  // namespace qor::engine
