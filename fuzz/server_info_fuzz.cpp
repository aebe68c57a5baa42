// The remote switch's answer as the start-up gate reads it: body text to record, then the
// record's version through the version parser. Any body a server (or a captive portal) sends must
// give a record or none, never a crash, and what is read must survive being written back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "platform/version_number.h"
#include "startup/switch_answer.h"

namespace {

using qor::engine::ParseVersion;
using qor::engine::VersionNumber;

// A parsed version prints as text that parses to the same version, and that text is canonical.
void CheckVersion(std::string_view text) {
  const auto version = ParseVersion(text);
  if (!version) return;
  FUZZ_CHECK(version->major >= 0 && version->minor >= 0);
  FUZZ_CHECK(version->build >= -1 && version->revision >= -1);
  FUZZ_CHECK(version->build >= 0 || version->revision == -1);
  const std::string canonical = version->ToString();
  const auto again = ParseVersion(canonical);
  FUZZ_CHECK(again && *again == *version);
  FUZZ_CHECK(again->ToString() == canonical);
  // Parsing reads only digits and dots, so the canonical text is never longer.
  FUZZ_CHECK(canonical.size() <= text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  CheckVersion(body);
  const auto info = Qor::SwitchAnswer::FromJson(body);
  if (!info) return 0;
  CheckVersion(info->version);
  const VersionNumber app{1, 0, 0, -1};
  if (const auto server = ParseVersion(info->version)) (void)(*server <=> app);

  // The record written back as a switch would send it reads as the same record.
  const nlohmann::json echoed = {{"appName", info->appName}, {"version", info->version}, {"openAd", info->openAd}};
  const auto reread = Qor::SwitchAnswer::FromJson(echoed.dump());
  FUZZ_CHECK(reread);
  FUZZ_CHECK(reread->appName == info->appName && reread->version == info->version && reread->openAd == info->openAd);
  return 0;
}
