#pragma once
// Process-wide values that outlive every scene load.

#include <memory>

namespace Qor {

struct SwitchAnswer;

struct AppFlags {
  static inline std::shared_ptr<const SwitchAnswer> ServerInfo;  // the last parsed switch answer
  static inline bool AdsEnabled = false;                          // monetisation is on
  static inline bool LogEnabled = false;                          // the platform log's output

  static void ResetForNewProcess() {
    ServerInfo.reset();
    AdsEnabled = false;
    LogEnabled = false;
  }
};

}  // namespace Qor
