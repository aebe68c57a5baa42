// The `qor drive` line parser: every line a tool (or a stray byte stream) sends must give either
// a command whose values are in range or a one-line refusal, never a crash or an exception.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/drive_protocol.h"
#include "platform/json_record.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Qor::App;
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const DriveParse parsed = ParseDriveCommand(line);
  FUZZ_CHECK(parsed.command.has_value() != !parsed.error.empty());
  if (!parsed.command) {
    // A refusal quotes parts of the line, control characters and broken UTF-8 included; the
    // answer built from it must still be one JSON line.
    const nlohmann::json answer = {{"ok", false}, {"error", parsed.error}};
    const std::string text = answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    FUZZ_CHECK(text.find('\n') == std::string::npos);
    return 0;
  }
  const DriveCommand& command = *parsed.command;
  FUZZ_CHECK(std::isfinite(command.seconds));
  FUZZ_CHECK(command.seconds >= 0 && command.seconds <= kMaxAdvanceSeconds);
  if (command.kind == DriveCommandKind::Press) {
    FUZZ_CHECK(!command.button.empty() && command.button.size() <= kMaxButtonNameBytes);
  }
  // Only a line that is one JSON object, naming each member once, can be a command: nothing the
  // JSON library would let through besides (a byte-order mark, a NUL byte and what follows it).
  FUZZ_CHECK(size <= kMaxDriveLineBytes);
  FUZZ_CHECK(line.find('\0') == std::string_view::npos);
  FUZZ_CHECK(!line.starts_with("\xEF\xBB\xBF"));
  nlohmann::json object;
  FUZZ_CHECK(qor::engine::ParseJsonObject(line, object));
  return 0;
}
