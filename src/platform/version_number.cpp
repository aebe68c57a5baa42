/*
 * Converts between dotted version text and its numbers. ParseVersion cuts the text at each dot and
 * lets ParsePart accept or refuse the piece; one refusal rejects the whole text.
 */
#include "platform/version_number.h"

#include <array>
#include <limits>

namespace qor::engine {

namespace {

constexpr size_t kMinParts = 2;
constexpr size_t kMaxParts = 4;

// One part: digits only, at least one; overflow is caught before it can wrap.
std::optional<int32_t> ParsePart(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int64_t value = 0;
  for (const char c : part) {
    if (c < '0' || c > '9') return std::nullopt;
    // The 64-bit value has room for this step: it is at most 2147483647 before it, so at most
    // 21474836479 after.
    value = value * 10 + (c - '0');
    if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

}  // namespace

std::string VersionNumber::ToString() const {
  std::string text = std::to_string(major) + '.' + std::to_string(minor);
  if (build >= 0) {
    text += '.' + std::to_string(build);
    if (revision >= 0) text += '.' + std::to_string(revision);
  }
  return text;
}

std::optional<VersionNumber> ParseVersion(std::string_view text) {
  // Parts not given keep -1: "1.2" becomes 1, 2, -1, -1.
  std::array<int32_t, kMaxParts> parts{-1, -1, -1, -1};
  size_t count = 0;
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    const std::string_view piece =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Checked before storing, so a fifth piece cannot write past the array.
    if (count == kMaxParts) return std::nullopt;
    // A trailing dot, as in "1.2.", leaves an empty last piece, which is refused here.
    const std::optional<int32_t> value = ParsePart(piece);
    if (!value) return std::nullopt;
    parts[count++] = *value;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (count < kMinParts) return std::nullopt;
  return VersionNumber{parts[0], parts[1], parts[2], parts[3]};
}

}  // namespace qor::engine
