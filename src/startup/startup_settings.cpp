/*
 * Prepares the start-up settings for use: one function fills the record from a JSON file, one
 * judges whether an address format can be requested, and one puts the app number into it. The
 * loader and the judge both answer with a text that is empty on success. Loading does not run the
 * address check, so a caller must do that itself before sending a request.
 */
#include "startup/startup_settings.h"

#include <algorithm>
#include <cctype>
#include <string>

#include <fmt/format.h>

#include "platform/data_file.h"
#include "platform/json_record.h"

namespace Qor {

std::string StartupSettings::CheckAddress() const {
  // A plain replacement of the first placeholder: the format is configuration, and must not be
  // able to read other arguments the way a format string could.
  std::string address = CheckAddressFormat;
  const auto at = address.find("{}");
  if (at != std::string::npos) address.replace(at, 2, std::to_string(AppNumber));
  return address;
}

std::string AddressFormatProblem(std::string_view format) {
  // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
  // unsigned, the second test catches them.
  for (const char c : format)
    if (c <= ' ' || c >= 0x7F) return "it holds a space, a control character or a byte that is not ASCII";
  auto startsWithIgnoringCase = [&](std::string_view prefix) {
    if (format.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(format[i])) != prefix[i]) return false;
    return true;
  };
  const size_t schemeEnd = startsWithIgnoringCase("https://") ? 8 : startsWithIgnoringCase("http://") ? 7 : 0;
  if (schemeEnd == 0) return "it must start with http:// or https://";
  // Counting braces as well as finding the pair rules out strays and repeats: two placeholders
  // count four, and a lone brace beside a pair counts three.
  const auto braces = std::count_if(format.begin(), format.end(), [](char c) { return c == '{' || c == '}'; });
  const size_t placeholder = format.find("{}");
  if (placeholder == std::string_view::npos || braces != 2)
    return "it must hold exactly one {}, which stands for the app number";

  // With no delimiter the length stays huge after the subtraction, and substr stops at the end of
  // the text. A 7-character scheme followed by h:80/{} gives the authority h:80, which ends at 11,
  // so the placeholder at 12 passes.
  const std::string_view authority = format.substr(schemeEnd, format.find_first_of("/?#", schemeEnd) - schemeEnd);
  // Not in the fragment either: a fragment is never sent, so the server would not see the number.
  if (placeholder < schemeEnd + authority.size() || format.find('#') < placeholder)
    return "the {} must come after the host, in the path or the query";
  if (authority.find('@') != std::string_view::npos) return "it must not carry a user name (an '@' before the host)";
  std::string_view host = authority, port;
  bool hasPort = false;
  // Brackets are handled apart because an IPv6 host has colons of its own, which the plain branch
  // would take for the start of a port. [a::b]:8080 gives the host a::b and the port 8080.
  if (authority.starts_with('[')) {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return "its IPv6 host has no closing ']'";
    host = authority.substr(1, close - 1);
    const std::string_view rest = authority.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return "something other than a port follows its IPv6 host";
    hasPort = !rest.empty();
    if (hasPort) port = rest.substr(1);
    if (host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos)
      return "its IPv6 host is not an address";
  } else {
    // Only the first colon splits, so a second one lands in the port and fails the digit test.
    const size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    hasPort = colon != std::string_view::npos;
    if (hasPort) port = authority.substr(colon + 1);
    if (host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~%") != std::string_view::npos)
      return "its host is not a host name or an address";
  }
  if (host.empty()) return "it names no host";
  if (hasPort) {
    int number = 0;
    // At most five digits keep the sum below 100000, so it cannot overflow before the range check.
    // A colon with nothing after it is refused here too.
    const bool digits = !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string_view::npos;
    if (digits)
      for (const char c : port) number = number * 10 + (c - '0');
    if (!digits || number < 1 || number > 65535) return "its port must be a number from 1 to 65535";
  }
  return {};
}

// A failed read or parse returns before settings is touched. After that, the first wrong member
// sets the error while valid ones are still applied, so settings may be partly updated when an
// error comes back.
std::string LoadStartupSettings(const std::string& path, StartupSettings& settings) {
  namespace engine = qor::engine;
  std::string text;
  if (std::string error = engine::ReadDataFile(path, text); !error.empty()) return error;
  nlohmann::json root;
  engine::JsonError why;
  if (!engine::ParseJsonObject(text, root, &why)) return fmt::format("{}: {}", path, why.text);

  std::string error;
  auto text_member = [&](const nlohmann::json& object, const char* section, const char* name, std::string& out) {
    if (!object.contains(name)) return;
    if (auto v = engine::GetString(object, name)) out = *v;
    else if (error.empty()) error = fmt::format("{}: field '{}.{}': must be a string", path, section, name);
  };
  // A section of another type is as wrong as a member of another type: say so, never skip it.
  auto section = [&](const char* name) -> const nlohmann::json* {
    const nlohmann::json* object = engine::GetObject(root, name);
    if (!object && root.contains(name) && error.empty()) error = fmt::format("{}: field '{}': must be an object", path, name);
    return object;
  };
  if (const nlohmann::json* sw = section("switch")) {
    if (sw->contains("addressFormat")) settings.checkAddressOrigin = path + ": switch.addressFormat";
    text_member(*sw, "switch", "addressFormat", settings.CheckAddressFormat);
    if (sw->contains("timeoutSeconds")) {
      const auto seconds = engine::GetDouble(*sw, "timeoutSeconds");
      if (seconds && *seconds > 0) settings.requestTimeoutSeconds = *seconds;
      else if (error.empty()) error = fmt::format("{}: field 'switch.timeoutSeconds': must be a positive number", path);
    }
  }
  if (const nlohmann::json* ads = section("ads")) {
    text_member(*ads, "ads", "appId", settings.AdAppId);
    text_member(*ads, "ads", "appKey", settings.AdAppKey);
    text_member(*ads, "ads", "bannerPlacement", settings.BannerPlacementId);
    text_member(*ads, "ads", "rewardedPlacement", settings.RewardedPlacementId);
    text_member(*ads, "ads", "interstitialPlacement", settings.InterstitialPlacementId);
  }
  return error;
}

}  // namespace Qor
