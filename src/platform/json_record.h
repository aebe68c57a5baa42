#pragma once
// Reading a record's fields out of foreign JSON (a server's answer, a data file) by member name.
// Nothing here throws: text that is not a JSON object fails to parse, and a member that is absent
// or of the wrong type reads as missing, so a caller keeps its field's default.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qor::engine {

// Deeper nesting is refused at parse time, so later recursive walks of the tree (copies, dumps,
// comparisons) stay far from the stack's limit.
inline constexpr size_t kMaxJsonDepth = 128;

// Why a text is not one JSON object, and where: the 1-based line and column (counted in bytes)
// of the first byte that broke it. Text that parsed but holds another value than an object is
// placed at its first byte.
struct JsonParseFailure {
  size_t line = 1;
  size_t column = 1;
  std::string reason;
  // "line 3, column 7: <reason>"
  std::string Describe() const;
};

// True when `text` is one complete JSON object (nothing but whitespace after it, no comments,
// valid UTF-8, no NUL byte, nested at most kMaxJsonDepth deep). `out` is left untouched on failure,
// and `failure`, when given, says why and where.
bool ParseJsonObject(std::string_view text, nlohmann::json& out, JsonParseFailure* failure = nullptr);

// Member `name` of `object` when it has the expected type; nullopt when `object` is not an object,
// the member is absent, or its type differs (a number for a string, a string for a bool, ...).
std::optional<std::string> GetString(const nlohmann::json& object, const char* name);
std::optional<bool> GetBool(const nlohmann::json& object, const char* name);
// Integral numbers only: 3.0 and 3.5 are doubles and read as missing, as does an unsigned value
// past the int64 range.
std::optional<int64_t> GetInt(const nlohmann::json& object, const char* name);
// Any number, integral or not.
std::optional<double> GetDouble(const nlohmann::json& object, const char* name);

// Arrays and objects are handed out in place, not copied: the pointer lives as long as `object`
// and is null when the member is absent or of another type.
const nlohmann::json* GetArray(const nlohmann::json& object, const char* name);
const nlohmann::json* GetObject(const nlohmann::json& object, const char* name);

}  // namespace qor::engine
