#pragma once
// The platform log: information and error lines behind one global switch. Messages a user must see
// (a bad save set aside, a bad data file, a missing font) go through UserMessage, which writes to
// stderr whatever the switch says.

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

namespace qor::engine {

enum class LogLevel { Info, Error, User };

class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view)>;

  static void SetEnabled(bool enabled);
  static bool Enabled();
  // Every line, switched on or not, also goes to the capture sink (tests read it).
  static void SetCapture(Sink sink);

  static void Info(std::string_view line) { Write(LogLevel::Info, line); }
  static void Error(std::string_view line) { Write(LogLevel::Error, line); }
  static void UserMessage(std::string_view line) { Write(LogLevel::User, line); }

  template <class... A>
  static void Info(fmt::format_string<A...> f, A&&... a) { Info(std::string_view(fmt::format(f, std::forward<A>(a)...))); }
  template <class... A>
  static void Error(fmt::format_string<A...> f, A&&... a) { Error(std::string_view(fmt::format(f, std::forward<A>(a)...))); }
  template <class... A>
  static void UserMessage(fmt::format_string<A...> f, A&&... a) {
    UserMessage(std::string_view(fmt::format(f, std::forward<A>(a)...)));
  }

 private:
  static void Write(LogLevel level, std::string_view line);
};

}  // namespace qor::engine
