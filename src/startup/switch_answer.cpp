/*
 * Turns the remote switch's reply into a record: a parse failure ends the conversion before any
 * field is read, and after that each field stands alone, so a bad appName does not cost the reply
 * its openAd.
 */
#include "startup/switch_answer.h"

#include <utility>

#include "platform/json_record.h"

namespace Qor {

std::optional<SwitchAnswer> SwitchAnswer::FromJson(std::string_view text, std::string* why) {
  nlohmann::json object;
  qor::engine::JsonError error;
  if (!qor::engine::ParseJsonObject(text, object, &error)) {
    if (why) *why = std::move(error.text);
    return std::nullopt;
  }
  SwitchAnswer info;
  info.appName = qor::engine::GetString(object, "appName").value_or("");
  info.version = qor::engine::GetString(object, "version").value_or("");
  info.openAd = qor::engine::GetBool(object, "openAd").value_or(false);
  return info;
}

}  // namespace Qor
