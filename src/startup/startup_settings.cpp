#include "startup/startup_settings.h"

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

std::string LoadStartupSettings(const std::string& path, StartupSettings& settings) {
  namespace engine = qor::engine;
  std::string text;
  if (std::string error = engine::ReadDataFile(path, text); !error.empty()) return error;
  nlohmann::json root;
  if (engine::JsonParseFailure why; !engine::ParseJsonObject(text, root, &why)) return fmt::format("{}: {}", path, why.Describe());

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
