#include "platform/json_record.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace qor::engine {

namespace {

// The first thing the parser would let through that we refuse: nesting past kMaxJsonDepth
// (brackets inside strings do not count), and a NUL byte, which the parser takes for the end of
// the input, so "{}\0junk" would pass as "{}". Malformed text may pass here; the parser rejects
// it afterwards.
struct LimitBreak {
  size_t at;  // offset of the offending byte
  std::string reason;
};

std::optional<LimitBreak> FirstLimitBreak(std::string_view text) {
  size_t depth = 0;
  bool inString = false;
  bool escaped = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0') return LimitBreak{i, "a NUL byte"};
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
        if (++depth > kMaxJsonDepth) return LimitBreak{i, fmt::format("nested more than {} deep", kMaxJsonDepth)};
        break;
      case '}':
      case ']':
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return std::nullopt;
}

// Line and column of the byte at `offset` (one past the end for a text that ended too soon).
JsonParseFailure FailureAt(std::string_view text, size_t offset, std::string reason) {
  offset = std::min(offset, text.size());
  JsonParseFailure failure;
  const std::string_view before = text.substr(0, offset);
  failure.line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
  const size_t lineStart = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
  failure.column = offset - lineStart + 1;
  failure.reason = std::move(reason);
  return failure;
}

// The parser's own words without its code and place ("syntax error while parsing value -
// invalid literal; last read: 'x'", "number overflow parsing '1e400'"), with any byte that is not
// printable ASCII (what it quotes may be a broken UTF-8 sequence) shown as '?', so the message
// itself stays printable.
std::string ParserReason(const char* what) {
  std::string_view text(what);
  if (!text.empty() && text.front() == '[') {
    if (const size_t end = text.find("] "); end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  if (text.starts_with("parse error")) {
    if (const size_t colon = text.find(": "); colon != std::string_view::npos) text.remove_prefix(colon + 2);
  }
  std::string reason(text);
  for (char& c : reason)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
  return reason;
}

// Builds the tree from the parser's events and keeps where and why it stopped. The parser
// reports every fault here (a number too large for a double too) with the byte it had reached.
class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  using json = nlohmann::json;

  json root;
  size_t errorByte = 0;  // bytes read when the parser stopped, the offending one included
  std::string errorReason;

  bool null() override { return Put(nullptr); }
  bool boolean(bool value) override { return Put(value); }
  bool number_integer(number_integer_t value) override { return Put(value); }
  bool number_unsigned(number_unsigned_t value) override { return Put(value); }
  bool number_float(number_float_t value, const string_t& /*text*/) override { return Put(value); }
  bool string(string_t& value) override { return Put(std::move(value)); }
  bool binary(binary_t& value) override { return Put(json::binary(std::move(value))); }
  bool start_object(size_t /*elements*/) override { return Open(json::object()); }
  bool key(string_t& name) override {
    member_ = &(*open_.back())[name];
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(size_t /*elements*/) override { return Open(json::array()); }
  bool end_array() override { return Close(); }
  bool parse_error(size_t position, const std::string& /*lastToken*/, const nlohmann::json::exception& ex) override {
    errorByte = position;
    errorReason = ParserReason(ex.what());
    return false;
  }

 private:
  // Where a value goes: the root, the open list's end, or the member whose name came last.
  json* Place(json value) {
    if (open_.empty()) {
      root = std::move(value);
      return &root;
    }
    json& container = *open_.back();
    if (container.is_array()) {
      container.push_back(std::move(value));
      return &container.back();
    }
    *member_ = std::move(value);
    return member_;
  }
  bool Put(json value) {
    Place(std::move(value));
    return true;
  }
  bool Open(json container) {
    open_.push_back(Place(std::move(container)));
    return true;
  }
  bool Close() {
    open_.pop_back();
    return true;
  }

  std::vector<json*> open_;
  json* member_ = nullptr;
};

const char* KindOf(const nlohmann::json& value) {
  if (value.is_array()) return "a list";
  if (value.is_string()) return "a text";
  if (value.is_number()) return "a number";
  if (value.is_boolean()) return "true or false";
  return "null";
}

const nlohmann::json* FindMember(const nlohmann::json& object, const char* name) {
  if (name == nullptr || !object.is_object()) return nullptr;
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

std::string JsonParseFailure::Describe() const { return fmt::format("line {}, column {}: {}", line, column, reason); }

bool ParseJsonObject(std::string_view text, nlohmann::json& out, JsonParseFailure* failure) {
  auto fail = [&](size_t offset, std::string reason) {
    if (failure) *failure = FailureAt(text, offset, std::move(reason));
    return false;
  };
  if (const auto broken = FirstLimitBreak(text)) return fail(broken->at, broken->reason);
  TreeBuilder builder;
  if (!nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                                 /*strict=*/true, /*ignore_comments=*/false))
    return fail(builder.errorByte > 0 ? builder.errorByte - 1 : 0, builder.errorReason);
  nlohmann::json& parsed = builder.root;
  if (!parsed.is_object()) {
    const size_t first = std::min(text.find_first_not_of(" \t\r\n"), text.size());
    return fail(first, fmt::format("the text holds {}, not a JSON object", KindOf(parsed)));
  }
  out = std::move(parsed);
  return true;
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
