/*
 * The constructor installs a callback that copies each line with its level into a vector, in order
 * of arrival; the destructor removes it, and the query methods only scan the vector.
 */
#pragma once
// Collects every log line while it lives, whether the log output is switched on or not.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"

namespace test {

class LogCapture {
 public:
  struct Line {
    qor::engine::LogLevel level;
    std::string text;
  };

  LogCapture() {
    qor::engine::Log::SetCapture([this](qor::engine::LogLevel level, std::string_view text) {
      lines_.push_back({level, std::string(text)});
    });
  }
  ~LogCapture() { qor::engine::Log::SetCapture(nullptr); }
  // The installed callback holds this object's address, and a copy's destructor would end the
  // capture for the original as well.
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<Line>& Lines() const { return lines_; }
  void Clear() { lines_.clear(); }
  // Counts lines, not occurrences: a line holding the part twice counts once, and an empty part
  // matches every line.
  int Count(std::string_view part) const {
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const Line& l) {
      return l.text.find(part) != std::string::npos;
    }));
  }
  int CountLevel(qor::engine::LogLevel level) const {
    return static_cast<int>(
        std::count_if(lines_.begin(), lines_.end(), [&](const Line& l) { return l.level == level; }));
  }
  bool Contains(std::string_view part) const { return Count(part) > 0; }

 private:
  std::vector<Line> lines_;
};

}  // namespace test
