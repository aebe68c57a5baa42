#pragma once
// The persistent start-up object: the first to wake stays for the whole process, sets the log
// switch and the frame rate, and decides once per run whether monetisation is on, from the
// stored mark or by asking the remote switch (retried, at most three requests a run).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/component.h"
#include "platform/event.h"
#include "platform/http_client.h"
#include "platform/ref.h"

namespace Qor {

// Where the run's monetisation decision stands, for tools and tests.
enum class SwitchState { Idle, Requesting, WaitingToRetry, GaveUp, AnsweredOff, Ended, On };
const char* ToString(SwitchState state);

class StartupGate : public qor::engine::Component {
 public:
  static constexpr const char* TAG = "startup";
  int32_t maxAttempts_ = 3;
  int32_t attempts_ = 0;
  qor::engine::Event<> OnAdsEnabled;
  const std::string markKey_;

  StartupGate();
  static StartupGate* Instance() { return instance_.Get(); }
  static void ResetForNewProcess() { instance_.Reset(); }

  void EnableMonetisation();
  void ReCallCheckServer();
  SwitchState State() const { return state_; }

 protected:
  void OnWake() override;

 private:
  qor::engine::Routine CheckServer();
  void HandleAnswer(const qor::engine::HttpResult& result, const std::string& address);

  static inline qor::engine::Ref<StartupGate> instance_;
  std::unique_ptr<qor::engine::HttpClient> http_;
  qor::engine::Subscription doNothing_;
  SwitchState state_ = SwitchState::Idle;
};

}  // namespace Qor
