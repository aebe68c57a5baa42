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
  // leaves its field empty or false. Null when the text is not a JSON object.
  static std::optional<SwitchAnswer> FromJson(std::string_view text);
};

}  // namespace Qor
