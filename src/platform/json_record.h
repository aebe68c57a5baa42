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

enum class JsonFault {
  None,
  Syntax,           // not JSON text, or more than one value (a byte-order mark, a NUL byte, trailing data)
  NotAnObject,      // JSON, but an array, a string, a number, ...
  DuplicateMember,  // an object names one member twice, so it holds two answers to one question
};

// Why text was refused, for a message a person can act on.
struct JsonError {
  JsonFault fault = JsonFault::None;
  size_t line = 0, column = 0;  // 1-based place of a syntax fault or of a value that is not an object; 0 for a duplicate
  std::string member;           // the twice-named member's path (e.g. "levels[2].name"), when duplicate
  std::string text;             // what is wrong, led by the place when there is one
};

// True when `text` is one complete JSON object: nothing but whitespace around it, no byte-order
// mark, no comments, valid UTF-8, no NUL byte, no object naming a member twice, nested at most
// kMaxJsonDepth deep. `out` is left untouched on failure, and `error` (when given) says why.
bool ParseJsonObject(std::string_view text, nlohmann::json& out, JsonError* error = nullptr);

// `text` cut to at most `maxBytes` (before a character, never inside one) with "..." added when
// cut, so a message quoting foreign text stays short and valid UTF-8.
std::string ShortenedText(std::string_view text, size_t maxBytes = 40);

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
