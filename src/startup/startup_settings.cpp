#include "startup/startup_settings.h"

#include <string>

namespace Qor {

std::string StartupSettings::CheckAddress() const {
  // A plain replacement of the first placeholder: the format is configuration, and must not be
  // able to read other arguments the way a format string could.
  std::string address = CheckAddressFormat;
  const auto at = address.find("{}");
  if (at != std::string::npos) address.replace(at, 2, std::to_string(AppNumber));
  return address;
}

}  // namespace Qor
