#include "platform/data_file.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

namespace qor::engine {

namespace {

std::string TooLarge(const std::string& path, uintmax_t bytes, uintmax_t maxBytes) {
  return fmt::format("{}: {} bytes; a data file holds at most {} bytes ({} MiB)", path, bytes, maxBytes,
                     maxBytes >> 20);
}

}  // namespace

std::string ReadDataFile(const std::string& path, std::string& text, uintmax_t maxBytes) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A link counts as what it points to.
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return fmt::format("{}: cannot be read", path);
  if (fs::is_directory(status)) return fmt::format("{}: is a folder, not a data file", path);
  if (!fs::is_regular_file(status)) return fmt::format("{}: is not a regular file (a device, FIFO or socket?)", path);
  const uintmax_t size = fs::file_size(path, ec);
  if (ec) return fmt::format("{}: cannot be read", path);
  if (size > maxBytes) return TooLarge(path, size, maxBytes);

  std::ifstream in(path, std::ios::binary);
  if (!in) return fmt::format("{}: cannot be read", path);
  std::string read;
  read.reserve(static_cast<size_t>(size));
  // The file may grow while it is read: the limit holds for what is read, too.
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    read.append(buffer, static_cast<size_t>(in.gcount()));
    if (read.size() > maxBytes) return TooLarge(path, read.size(), maxBytes);
  }
  if (in.bad()) return fmt::format("{}: cannot be read", path);
  text = std::move(read);
  return {};
}

}  // namespace qor::engine
