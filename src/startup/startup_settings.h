#pragma once
// Settings of the start-up gate and the ad manager. Defaults are the shipped configuration; the
// app fills them from data/settings.json and the command line before the first scene loads.

#include <string>
#include <string_view>

#include "platform/http_client.h"

namespace Qor {

struct StartupSettings {
  // The remote switch's address, `{}` standing for the app number.
  static constexpr const char* kDefaultCheckAddressFormat = "https://switch.qor-game.net/apps/{}/switch.json";
  static constexpr int AppNumber = 20106;

  std::string CheckAddressFormat = kDefaultCheckAddressFormat;
  // Where CheckAddressFormat came from, for messages: the settings file's member or --switch-url.
  std::string checkAddressOrigin = "the built-in default";
  double requestTimeoutSeconds = 100;
  qor::engine::NetworkMode networkMode = qor::engine::NetworkMode::Online;

  // Ad network identity; the app key is a secret: never logged or shown.
  std::string AdAppId;
  std::string AdAppKey;
  std::string BannerPlacementId;
  std::string RewardedPlacementId;
  std::string InterstitialPlacementId;

  static StartupSettings& Current() {
    static StartupSettings settings;
    return settings;
  }
  // The address with the app number in place of its placeholder.
  std::string CheckAddress() const;
};

// Why `format` cannot be the remote switch's address format; empty when it can. It must be an
// http:// or https:// address naming its host (without a user name; a port, if any, from 1 to
// 65535), holding exactly one `{}` and that outside the host, in printable ASCII without spaces.
// Anything else is no address to send a request to: the HTTP library would guess one.
std::string AddressFormatProblem(std::string_view format);

// Reads the shipped settings file (data/settings.json) into `settings`. Members that are absent
// keep their defaults; a file that cannot be read, is not a regular file, is larger than a data
// file may be or is not a JSON object gives an error text naming the file (and, for a syntax
// error, the line and column), and a member of the wrong type one naming the member.
std::string LoadStartupSettings(const std::string& path, StartupSettings& settings);

}  // namespace Qor
