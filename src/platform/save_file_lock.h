#pragma once
// A save file held for one running game, besides SQLite's own lock. On the desktop that lock is
// the kernel's (taken by SQLite, kept for the process and dropped when it ends, however it ends),
// so the holder here is empty. The web build's C library has no file locks, so a program run
// under node holds its save by a lock file beside it naming its process; one left by a process
// that is gone is taken over. In a browser the page keeps one tab per save by a lock of its own.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace qor::engine {

class SaveFileLock {
 public:
  // Holds `save` for this process, or says who holds it (nullopt, `why` set).
  static std::optional<SaveFileLock> Take(const std::filesystem::path& save, std::string& why);

  SaveFileLock(SaveFileLock&& other) noexcept : lockFile_(std::exchange(other.lockFile_, {})) {}
  SaveFileLock& operator=(SaveFileLock&& other) noexcept {
    if (this != &other) {
      Release();
      lockFile_ = std::exchange(other.lockFile_, {});
    }
    return *this;
  }
  SaveFileLock(const SaveFileLock&) = delete;
  SaveFileLock& operator=(const SaveFileLock&) = delete;
  ~SaveFileLock() { Release(); }

  // Gives the save back; nothing to do when nothing is held.
  void Release();

 private:
  explicit SaveFileLock(std::filesystem::path lockFile = {}) : lockFile_(std::move(lockFile)) {}

  std::filesystem::path lockFile_;  // empty: nothing of ours to remove
};

}  // namespace qor::engine
