#pragma once
// Reports the app's activation to the social network once monetisation is on, initialising the
// network first when it is not yet.

#include <memory>
#include <string>

namespace Qor {

class AnalyticsStarter {
 public:
  static AnalyticsStarter& Instance();
  static void ResetForNewProcess();

  void Activate();
  void OnSdkInitialised();
  void OnVisibilityChanged(bool shown);

 private:
  AnalyticsStarter() = default;
  void Line(const char* text) const;
  const std::string logPrefix_ = "Analytics:";
  static inline std::unique_ptr<AnalyticsStarter> instance_;
};

}  // namespace Qor
