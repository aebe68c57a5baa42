#pragma once
// Version numbers of the form major.minor[.build[.revision]], as an app store or a remote switch
// record writes them. A part that is absent reads -1, so "1.2" orders before "1.2.0".

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qor::engine {

struct VersionNumber {
  int32_t major = 0;
  int32_t minor = 0;
  int32_t build = -1;     // -1 when the text had two parts
  int32_t revision = -1;  // -1 when the text had two or three parts

  // The canonical text: the parts present, in decimal without leading zeros.
  std::string ToString() const;

  friend constexpr auto operator<=>(const VersionNumber&, const VersionNumber&) = default;
};

// Two to four dot-separated decimal integers, each 0..2147483647. Anything else (signs, spaces,
// empty parts, hex, one part, five parts, a value past the 32-bit range) gives nullopt.
std::optional<VersionNumber> ParseVersion(std::string_view text);

}  // namespace qor::engine
