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
  static constexpr const char* kLogTag = "startup";
  qor::engine::Event<> adsEnabled;  // monetisation was switched on during the run

  StartupGate();
  static StartupGate* Instance() { return instance_.Get(); }
  static void ResetForNewProcess() { instance_.Reset(); }

  void EnableMonetisation();
  void ReCallCheckServer();
  SwitchState State() const { return state_; }
  int32_t Requests() const { return attempts_; }  // made to the remote switch this run

 protected:
  void OnWake() override;

 private:
  // Whether the address format is one to send a request to; says why not when it is not.
  bool CheckAddressFormat();
  qor::engine::Routine CheckServer();
  void HandleAnswer(const qor::engine::HttpResult& result, const std::string& address);

  static inline qor::engine::Ref<StartupGate> instance_;
  int32_t maxAttempts_ = 3;
  int32_t attempts_ = 0;
  const std::string markKey_;
  std::unique_ptr<qor::engine::HttpClient> http_;
  qor::engine::Subscription doNothing_;
  SwitchState state_ = SwitchState::Idle;
};

}  // namespace Qor
