/*
 * Turns one line of drive input into a DriveCommand or a text saying why it was refused. The line
 * passes a length limit, then a strict JSON parse, then ParseObject, which looks up the command
 * name and reads the members that command takes through a Members reader. The name tables work
 * both ways: Find turns a name into its value, and the refusals list the same entries as the
 * choices. Members keeps the first fault it meets, so reading may go on after one, and ParseObject
 * asks for that fault before it hands out the command.
 */
#include "app/drive_protocol.h"

#include <array>
#include <cmath>
#include <initializer_list>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/json_record.h"

namespace Qor::App {

namespace engine = qor::engine;
using nlohmann::json;

namespace {

// One row of a name table: the value and its spelling on the line. The name is a plain pointer, so
// it must point to text that outlives the table, as the literals below do.
template <class T>
struct Named {
  T value;
  const char* name;
};

// The rows must stay in the order of DriveCommandKind, because ParseObject also uses the kind as
// an index here to get the command's name. Until, for one, is 3 in the enum and row 3 in this
// table.
constexpr std::array<Named<DriveCommandKind>, 8> kCommands{{
    {DriveCommandKind::Press, "press"},
    {DriveCommandKind::Key, "key"},
    {DriveCommandKind::Advance, "advance"},
    {DriveCommandKind::Until, "until"},
    {DriveCommandKind::Ad, "ad"},
    {DriveCommandKind::State, "state"},
    {DriveCommandKind::Restart, "restart"},
    {DriveCommandKind::Quit, "quit"},
}};
// Looked up without regard to case, unlike the commands, ad actions and formats, so "escape" and
// "ESCAPE" both give Escape. A key without a row here cannot be driven.
constexpr std::array<Named<engine::Key>, 11> kKeys{{
    {engine::Key::E, "E"},
    {engine::Key::Escape, "Escape"},
    {engine::Key::Space, "Space"},
    {engine::Key::Enter, "Enter"},
    {engine::Key::Left, "Left"},
    {engine::Key::Right, "Right"},
    {engine::Key::Up, "Up"},
    {engine::Key::Down, "Down"},
    {engine::Key::F1, "F1"},
    {engine::Key::F12, "F12"},
    {engine::Key::M, "M"},
}};
constexpr std::array<Named<AdAction>, 5> kAdActions{{
    {AdAction::Complete, "complete"},
    {AdAction::Close, "close"},
    {AdAction::Fail, "fail"},
    {AdAction::Ready, "ready"},
    {AdAction::Unready, "unready"},
}};
constexpr std::array<Named<engine::AdFormat>, 3> kFormats{{
    {engine::AdFormat::Banner, "banner"},
    {engine::AdFormat::Rewarded, "rewarded"},
    {engine::AdFormat::Interstitial, "interstitial"},
}};

// Folds the ASCII letters A to Z by hand, so the result does not depend on the locale; other bytes
// must match exactly.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Scans the table from the top and returns the first match, or nullopt when no row has the name.
template <class T, size_t N>
std::optional<T> Find(const std::array<Named<T>, N>& table, std::string_view name, bool ignoreCase = false) {
  for (const Named<T>& entry : table)
    if (ignoreCase ? SameIgnoringCase(name, entry.name) : name == entry.name) return entry.value;
  return std::nullopt;
}

// Takes a table of Named rows as well as a plain list of C strings, such as the one OnlyKnown
// gets. The choice is made at compile time by whether an element has a name member.
template <class Range>
std::string NameList(const Range& names) {
  std::string out;
  for (const auto& n : names) {
    if (!out.empty()) out += ", ";
    if constexpr (requires { n.name; }) out += n.name;
    else out += n;
  }
  return out;
}

// Reads the members of one command, each at most once, and remembers the first fault.
class Members {
 public:
  Members(const json& object, const char* command) : object_(object), command_(command) {}

  // Every member must be one the command knows.
  bool OnlyKnown(std::initializer_list<const char*> allowed) {
    // The "cmd" member is passed over because ParseObject has already read it. Callers run this
    // before they read a member, so a misspelt "secnds" is reported as unknown and not as a
    // missing "seconds".
    for (auto it = object_.begin(); it != object_.end(); ++it) {
      if (it.key() == "cmd") continue;
      bool known = false;
      for (const char* name : allowed) known = known || it.key() == name;
      if (!known) {
        Fail(fmt::format("unknown member \"{}\" for \"{}\"{}", Shorten(it.key()), command_,
                         allowed.size() == 0 ? std::string(" (it takes none)")
                                             : " (it takes: " + NameList(allowed) + ")"));
        return false;
      }
    }
    return true;
  }
  // An absent optional member gives nullopt without a fault, so nullopt alone does not mean the
  // command is bad; Failed() tells the two apart. The limit counts bytes, so a letter outside
  // ASCII uses up more than one.
  std::optional<std::string> Text(const char* name, bool required, size_t maxBytes = 64) {
    auto it = object_.find(name);
    if (it == object_.end()) {
      if (required) Fail(fmt::format("\"{}\" needs \"{}\"", command_, name));
      return std::nullopt;
    }
    // Fail returns nothing; the comma runs it first and then makes nullopt the value returned.
    if (!it->is_string()) return Fail(fmt::format("\"{}\" must be a text", name)), std::nullopt;
    const std::string& text = it->get_ref<const std::string&>();
    if (text.empty() || text.size() > maxBytes)
      return Fail(fmt::format("\"{}\" must be 1 to {} characters long", name, maxBytes)), std::nullopt;
    return text;
  }
  // A number in [min, max]; `fallback` when absent (nullopt: required).
  std::optional<double> Number(const char* name, double min, double max, std::optional<double> fallback) {
    auto it = object_.find(name);
    if (it == object_.end()) {
      if (!fallback) Fail(fmt::format("\"{}\" needs \"{}\"", command_, name));
      return fallback;
    }
    // Anything that is not a number becomes NaN, so the one test below refuses a wrong type and a
    // value out of range with the same message.
    const double value = it->is_number() ? it->get<double>() : std::nan("");
    // Both ends are allowed: with the range 0 to 3600, 3600 passes and 3600.5 is refused.
    if (!std::isfinite(value) || value < min || value > max) {
      Fail(fmt::format("\"{}\" must be a number from {} to {}", name, min, max));
      return std::nullopt;
    }
    return value;
  }
  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }
  // Later faults are dropped, so the answer names the first one. The text must not be empty,
  // because Failed() takes an empty error to mean no fault.
  void Fail(std::string text) {
    if (error_.empty()) error_ = std::move(text);
  }
  // Texts from the line are echoed shortened, so an error answer stays one readable line.
  static std::string Shorten(std::string_view text) { return engine::ShortenedText(text); }

 private:
  // Only referred to, so the parsed object must outlive this reader; ParseObject's caller keeps it
  // alive for the whole call.
  const json& object_;
  const char* command_;
  std::string error_;
};

DriveParse Refuse(std::string error) { return DriveParse{std::nullopt, std::move(error)}; }

// Expects an object whose members are already known to be unique. The command starts with its
// default values and is filled in as members are read, so it may be half filled when a fault turns
// up; it is then dropped.
DriveParse ParseObject(const json& object) {
  auto cmdIt = object.find("cmd");
  if (cmdIt == object.end()) return Refuse("missing \"cmd\" (one of: " + NameList(kCommands) + ")");
  if (!cmdIt->is_string()) return Refuse("\"cmd\" must be a text (one of: " + NameList(kCommands) + ")");
  const std::string& name = cmdIt->get_ref<const std::string&>();
  const std::optional<DriveCommandKind> kind = Find(kCommands, name);
  if (!kind)
    return Refuse(fmt::format("unknown command \"{}\" (commands: {})", Members::Shorten(name), NameList(kCommands)));

  DriveCommand command;
  command.kind = *kind;
  // The name comes from the table and not from the line, so the fault texts can quote it without
  // shortening.
  Members m(object, kCommands[static_cast<size_t>(*kind)].name);
  switch (*kind) {
    case DriveCommandKind::Press:
      if (m.OnlyKnown({"button"}))
        if (auto button = m.Text("button", true, kMaxButtonNameBytes)) command.button = *button;
      break;
    case DriveCommandKind::Key:
      if (m.OnlyKnown({"key", "hold"})) {
        if (auto key = m.Text("key", true)) {
          if (auto found = Find(kKeys, *key, true)) command.key = *found;
          else m.Fail(fmt::format("unknown key \"{}\" (keys: {})", Members::Shorten(*key), NameList(kKeys)));
        }
        // Read even when the key was faulty; that does no harm, since the first fault stays the
        // one reported.
        if (auto hold = m.Number("hold", 0, kMaxAdvanceSeconds, 0.0)) command.seconds = *hold;
      }
      break;
    case DriveCommandKind::Advance:
      if (m.OnlyKnown({"seconds"}))
        if (auto seconds = m.Number("seconds", 0, kMaxAdvanceSeconds, std::nullopt)) command.seconds = *seconds;
      break;
    case DriveCommandKind::Until:
      if (m.OnlyKnown({"what", "max_seconds"})) {
        if (auto what = m.Text("what", true)) {
          if (auto condition = ParseProbeCondition(*what)) command.what = *condition;
          else m.Fail(fmt::format("unknown condition \"{}\" (conditions: {})", Members::Shorten(*what),
                                  ProbeConditionList()));
        }
        if (auto limit = m.Number("max_seconds", 0, kMaxAdvanceSeconds, kDefaultUntilSeconds))
          command.seconds = *limit;
      }
      break;
    case DriveCommandKind::Ad:
      if (m.OnlyKnown({"action", "format"})) {
        if (auto action = m.Text("action", true)) {
          if (auto found = Find(kAdActions, *action)) command.action = *found;
          else m.Fail(fmt::format("unknown ad action \"{}\" (actions: {})", Members::Shorten(*action), NameList(kAdActions)));
        }
        // Also decides whether "format" is required: ready without a format is refused, while
        // complete is accepted without one and refused with one.
        const bool setsReadiness = command.action == AdAction::Ready || command.action == AdAction::Unready;
        // After a faulty action the command still holds the default Complete, so the format cannot
        // be judged against it.
        if (m.Failed()) break;
        if (auto format = m.Text("format", setsReadiness)) {
          if (!setsReadiness) m.Fail("\"format\" goes only with the actions ready and unready");
          else if (auto found = Find(kFormats, *format)) command.format = *found;
          else m.Fail(fmt::format("unknown ad format \"{}\" (formats: {})", Members::Shorten(*format), NameList(kFormats)));
        }
      }
      break;
    case DriveCommandKind::State:
    case DriveCommandKind::Restart:
    // The result can be ignored, because an unexpected member leaves its fault in m for the check
    // below.
    case DriveCommandKind::Quit: m.OnlyKnown({}); break;
  }
  if (m.Failed()) return Refuse(m.Error());
  return DriveParse{command, {}};
}

}  // namespace

DriveParse ParseDriveCommand(std::string_view line) noexcept {
  try {
    // Exactly 65536 bytes still pass. RunDrive's reader keeps up to 65537, so a longer line is
    // refused here and never parsed as a cut-off command.
    if (line.size() > kMaxDriveLineBytes)
      return Refuse(fmt::format("line too long (a command has at most {} bytes)", kMaxDriveLineBytes));
    // Strict: a line is one object and nothing else, and names each member once, so no line can
    // say two things and have one of them win unseen.
    json parsed;
    engine::JsonError why;
    if (!engine::ParseJsonObject(line, parsed, &why)) {
      // Two faults have an answer of their own; the others leave the switch and get the parser's
      // text.
      switch (why.fault) {
        case engine::JsonFault::NotAnObject:
          return Refuse("a command is a JSON object, e.g. {\"cmd\":\"state\"}");
        case engine::JsonFault::DuplicateMember:
          return Refuse(fmt::format("member \"{}\" given twice; a command names each member once",
                                    Members::Shorten(why.member)));
        case engine::JsonFault::Syntax:
        case engine::JsonFault::None: break;
      }
      return Refuse("not JSON: " + why.text + " (one object per line, e.g. {\"cmd\":\"state\"})");
    }
    return ParseObject(parsed);
  } catch (...) {
    // Only running out of memory gets here; the line is refused like any other bad line.
    return Refuse("the line could not be read");
  }
}

}  // namespace Qor::App
