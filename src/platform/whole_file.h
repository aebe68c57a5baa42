#pragma once
// Writing a file so that it is either there whole or not changed at all: the bytes go to a
// temporary name beside it, are flushed to the disk and only then renamed over the file. A full
// disk, a quota or a write-protected folder gives an error value naming the file and the cause,
// never a short file that looks written.

#include <filesystem>
#include <string>
#include <string_view>

namespace qor::engine {

// Empty when `bytes` are in `path` whole; otherwise why not, naming `path`. The old file (if
// any) is left as it was, and no temporary file is left behind.
std::string WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace qor::engine
