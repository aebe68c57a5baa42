#pragma once
// Reading one of the game's data files (the level catalogue, the settings) whole into memory.
// What cannot be a data file is refused before a byte is read: a path that is not a regular file
// (a folder; a FIFO, which would hold the start until something writes to it; a device, which
// may never end) and a file larger than the limit.

#include <cstdint>
#include <string>

namespace qor::engine {

// Far above any catalogue a designer writes by hand, and small enough to hold in memory twice
// (the text and its parsed tree) on a phone.
inline constexpr uintmax_t kMaxDataFileBytes = uintmax_t{16} << 20;  // 16 MiB

// Empty when `text` holds the whole file; otherwise why not, in a message that starts with the
// path ("<path>: cannot be read").
std::string ReadDataFile(const std::string& path, std::string& text, uintmax_t maxBytes = kMaxDataFileBytes);

}  // namespace qor::engine
