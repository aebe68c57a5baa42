#pragma once
// Wall time since a moment, in seconds, for tests that hold a call to a time limit.

#include <chrono>

namespace qor::engine::testing {

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace qor::engine::testing
