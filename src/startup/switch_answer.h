#pragma once
// The remote switch's answer: a JSON object with "appName", "version" and "openAd".

#include <optional>
#include <string>
#include <string_view>

namespace Qor {

struct SwitchAnswer {
  std::string appName;  // only logged
  std::string version;  // must parse as a version number
  bool openAd = false;  // the monetisation switch

  // Fills a record from JSON text by member name; a missing member, or one of the wrong type,
  // leaves its field empty or false. Null, with the reason in `why` when given, when the text is
  // not one JSON object or names a member twice (which of the two would be the answer?).
  static std::optional<SwitchAnswer> FromJson(std::string_view text, std::string* why = nullptr);
};

}  // namespace Qor
