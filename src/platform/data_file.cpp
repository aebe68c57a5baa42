#include "platform/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace qor::engine {

namespace {

std::string TooLarge(const std::string& path, uintmax_t bytes, uintmax_t maxBytes) {
  return fmt::format("{}: {} bytes; a data file holds at most {} bytes ({} MiB)", path, bytes, maxBytes,
                     maxBytes >> 20);
}

std::string CannotBeRead(const std::string& path, int error) {
  if (error == ENOENT) return fmt::format("{}: cannot be read", path);
  return fmt::format("{}: cannot be read ({})", path, std::strerror(error));
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string ReadDataFile(const std::string& path, std::string& text, uintmax_t maxBytes) {
  // What is opened is what is checked, so nothing can be swapped in between. Without blocking, a
  // FIFO opens at once instead of waiting for a writer; a link counts as what it points to.
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.Get() < 0) return CannotBeRead(path, errno);
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) return CannotBeRead(path, errno);
  if (S_ISDIR(status.st_mode)) return fmt::format("{}: is a folder, not a data file", path);
  if (!S_ISREG(status.st_mode)) return fmt::format("{}: is not a regular file (a device, FIFO or socket?)", path);
  const auto size = static_cast<uintmax_t>(status.st_size);
  if (size > maxBytes) return TooLarge(path, size, maxBytes);

  std::string read;
  read.reserve(static_cast<size_t>(size));
  // The file may grow while it is read: the limit holds for what is read, too.
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return CannotBeRead(path, errno);
    }
    read.append(buffer, static_cast<size_t>(got));
    if (read.size() > maxBytes) return TooLarge(path, read.size(), maxBytes);
  }
  text = std::move(read);
  return {};
}

}  // namespace qor::engine
