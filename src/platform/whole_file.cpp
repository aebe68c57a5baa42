#include "platform/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>

namespace qor::engine {

namespace {

std::string Cause(const std::filesystem::path& path, std::string_view step, int error) {
  return fmt::format("could not write {}: {} failed: {}", path.string(), step, std::strerror(error));
}

bool WriteAll(int fd, std::string_view bytes, int& error) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;  // a write that takes nothing is a full disk
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::string WriteWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  // Beside the file, so the rename stays on one file system; the process id keeps two writers
  // apart, and a link planted at the name is not followed.
  std::filesystem::path temporary = path;
  temporary += fmt::format(".tmp-{}", getpid());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return Cause(path, "creating " + temporary.filename().string(), errno);
  int error = 0;
  std::string failed;
  if (!WriteAll(fd, bytes, error)) failed = "writing";
  else if (fsync(fd) != 0) failed = "flushing to the disk", error = errno;
  // A close can be the first to report a failed write (on network file systems, for one).
  if (close(fd) != 0 && failed.empty()) failed = "closing", error = errno;
  if (failed.empty() && std::rename(temporary.c_str(), path.c_str()) != 0) failed = "renaming into place", error = errno;
  if (!failed.empty()) {
    unlink(temporary.c_str());
    return Cause(path, failed, error);
  }
  // The rename itself reaches the disk with the folder; the file is whole either way, so a folder
  // that cannot be flushed (some file systems refuse) is no failure of this write.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    (void)fsync(dir);
    close(dir);
  }
  return {};
}

}  // namespace qor::engine
