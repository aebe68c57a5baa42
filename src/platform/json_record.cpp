#include "platform/json_record.h"

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace qor::engine {

namespace {

using nlohmann::json;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct Place {
  size_t line = 1, column = 1;
};

// The line and column (1-based, in bytes) of byte `offset` of `text`.
Place PlaceOf(std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  Place place;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++place.line;
      place.column = 1;
    } else {
      ++place.column;
    }
  }
  return place;
}

void Fail(JsonError* error, JsonFault fault, std::string text) {
  if (error == nullptr) return;
  error->fault = fault;
  error->text = std::move(text);
}

void FailAt(JsonError* error, std::string_view text, size_t offset, std::string_view what) {
  if (error == nullptr) return;
  const Place place = PlaceOf(text, offset);
  error->line = place.line;
  error->column = place.column;
  Fail(error, JsonFault::Syntax, fmt::format("line {}, column {}: {}", place.line, place.column, what));
}

// Refuses what the parser would let through or should never be given: a byte-order mark (which
// it skips), NUL bytes (which it takes for the end of the input, so "{}\0junk" would pass as "{}")
// and nesting past kMaxJsonDepth (brackets inside strings do not count). Malformed text may pass
// here; the parser rejects it afterwards.
bool WithinLimits(std::string_view text, JsonError* error) {
  if (text.starts_with(kByteOrderMark)) {
    FailAt(error, text, 0, "a byte-order mark before the JSON text (save it as UTF-8 without one)");
    return false;
  }
  size_t depth = 0;
  bool inString = false;
  bool escaped = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0') {
      FailAt(error, text, i, "a NUL byte");
      return false;
    }
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"': inString = true; break;
      case '{':
      case '[':
        if (++depth > kMaxJsonDepth) {
          FailAt(error, text, i, fmt::format("nested more than {} deep", kMaxJsonDepth));
          return false;
        }
        break;
      case '}':
      case ']':
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return true;
}

// Builds the document as the library's own parser does, and stops at the first object that names
// a member twice: the library would keep the last of the two silently.
class StrictBuilder {
 public:
  StrictBuilder(json& root, std::string_view text, JsonError* error) : dom_(root, false), text_(text), error_(error) {}

  bool null() { return Value(dom_.null()); }
  bool boolean(bool value) { return Value(dom_.boolean(value)); }
  bool number_integer(json::number_integer_t value) { return Value(dom_.number_integer(value)); }
  bool number_unsigned(json::number_unsigned_t value) { return Value(dom_.number_unsigned(value)); }
  bool number_float(json::number_float_t value, const json::string_t& text) { return Value(dom_.number_float(value, text)); }
  bool string(json::string_t& value) { return Value(dom_.string(value)); }
  bool binary(json::binary_t& value) { return Value(dom_.binary(value)); }
  bool start_object(std::size_t size) {
    open_.emplace_back().object = true;
    return dom_.start_object(size);
  }
  bool start_array(std::size_t size) {
    open_.emplace_back().object = false;
    return dom_.start_array(size);
  }
  bool end_object() { return Close(dom_.end_object()); }
  bool end_array() { return Close(dom_.end_array()); }
  bool key(json::string_t& name) {
    Open& object = open_.back();
    if (!object.names.insert(name).second) {
      const std::string member = Path() + (open_.size() > 1 ? "." : "") + name;
      if (error_ != nullptr) error_->member = member;
      Fail(error_, JsonFault::DuplicateMember, fmt::format("member \"{}\" appears twice", ShortenedText(member, 120)));
      return false;
    }
    object.name = name;
    return dom_.key(name);
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& lastToken, const Exception& exception) {
    // The library's text reads "[json.exception.parse_error.101] parse error at line 1, column 2:
    // syntax error ...; last read: '...'". The place is given here in one form for every fault,
    // and the text read last is left out: it can be a whole unterminated string, or a secret
    // (the ad app key) whose closing quote is missing.
    std::string what = exception.what();
    if (const size_t tag = what.find("] "); what.starts_with("[json.exception.") && tag != std::string::npos)
      what.erase(0, tag + 2);
    if (what.starts_with("parse error at line "))
      if (const size_t colon = what.find(": "); colon != std::string::npos) what.erase(0, colon + 2);
    if (const std::string quoted = "; last read: '" + lastToken + "'"; !lastToken.empty())
      if (const size_t at = what.find(quoted); at != std::string::npos) what.erase(at, quoted.size());
    FailAt(error_, text_, position > 0 ? position - 1 : 0, what);
    return false;
  }

 private:
  struct Open {
    bool object = false;
    std::unordered_set<std::string> names;  // of an object: the members seen so far
    std::string name;                       // of an object: the member being read
    size_t index = 0;                       // of an array: the element being read
  };

  bool Value(bool kept) {
    if (!open_.empty() && !open_.back().object) ++open_.back().index;
    return kept;
  }
  bool Close(bool kept) {
    open_.pop_back();
    return Value(kept);
  }
  // Where the innermost open object sits, e.g. "levels[2]"; empty at the top.
  std::string Path() const {
    std::string path;
    for (size_t i = 0; i + 1 < open_.size(); ++i) {
      if (open_[i].object) path += (path.empty() ? "" : ".") + open_[i].name;
      else path += fmt::format("[{}]", open_[i].index);
    }
    return path;
  }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  std::string_view text_;
  JsonError* error_;
  std::vector<Open> open_;
};

const nlohmann::json* FindMember(const nlohmann::json& object, const char* name) {
  if (name == nullptr || !object.is_object()) return nullptr;
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

bool ParseJsonObject(std::string_view text, nlohmann::json& out, JsonError* error) {
  if (error != nullptr) *error = JsonError{};
  if (!WithinLimits(text, error)) return false;
  json parsed;
  StrictBuilder builder(parsed, text, error);
  if (!json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, /*strict=*/true,
                       /*ignore_comments=*/false))
    return false;
  if (!parsed.is_object()) {
    // Placed at the value's first byte, in words a person editing the file uses.
    const char* kind = parsed.is_array()     ? "a list"
                       : parsed.is_string()  ? "a text"
                       : parsed.is_number()  ? "a number"
                       : parsed.is_boolean() ? "true or false"
                                             : "null";
    FailAt(error, text, std::min(text.find_first_not_of(" \t\r\n"), text.size()),
           fmt::format("the text holds {}, not a JSON object", kind));
    if (error != nullptr) error->fault = JsonFault::NotAnObject;
    return false;
  }
  out = std::move(parsed);
  return true;
}

std::string ShortenedText(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  size_t cut = maxBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "...";
}

std::optional<std::string> GetString(const nlohmann::json& object, const char* name) {
  const nlohmann::json* member = FindMember(object, name);
  if (member == nullptr || !member->is_string()) return std::nullopt;
  return member->get_ref<const std::string&>();
}

std::optional<bool> GetBool(const nlohmann::json& object, const char* name) {
  const nlohmann::json* member = FindMember(object, name);
  if (member == nullptr || !member->is_boolean()) return std::nullopt;
  return member->get<bool>();
}

std::optional<int64_t> GetInt(const nlohmann::json& object, const char* name) {
  const nlohmann::json* member = FindMember(object, name);
  if (member == nullptr) return std::nullopt;
  if (member->is_number_unsigned()) {
    const auto value = member->get<uint64_t>();
    if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(value);
  }
  if (member->is_number_integer()) return member->get<int64_t>();
  return std::nullopt;
}

std::optional<double> GetDouble(const nlohmann::json& object, const char* name) {
  const nlohmann::json* member = FindMember(object, name);
  if (member == nullptr || !member->is_number()) return std::nullopt;
  return member->get<double>();
}

const nlohmann::json* GetArray(const nlohmann::json& object, const char* name) {
  const nlohmann::json* member = FindMember(object, name);
  return member != nullptr && member->is_array() ? member : nullptr;
}

const nlohmann::json* GetObject(const nlohmann::json& object, const char* name) {
  const nlohmann::json* member = FindMember(object, name);
  return member != nullptr && member->is_object() ? member : nullptr;
}

}  // namespace qor::engine
