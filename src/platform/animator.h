#pragma once
// A small state machine for unit animation: trigger and boolean parameters, states and
// transitions, and Play(state, layer, normalizedTime). A trigger stays set until a transition uses
// it. A final state (death) is left by nothing. The renderer poses models from the current state
// and its normalized time.

#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"

namespace qor::engine {

struct AnimatorController {
  struct State {
    std::string name;
    float length = 1;     // seconds for one pass
    bool loop = true;
    bool final = false;   // nothing leaves it
    std::string next;     // where a non-looping state goes when it ends ("" = stay)
  };
  struct Transition {
    std::string from;     // "" = from any state
    std::string to;
    std::string trigger;  // fires when this trigger is set (and is used up)
    std::string boolName; // or when this bool has boolValue
    bool boolValue = true;
  };
  std::vector<State> states;  // the first is the default
  std::vector<Transition> transitions;
  int StateIndex(std::string_view name) const;
};

class Animator : public Component {
 public:
  explicit Animator(std::shared_ptr<const AnimatorController> controller = nullptr);

  void SetController(std::shared_ptr<const AnimatorController> controller);
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool IsTriggerSet(std::string_view name) const;
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  // Jumps to a state at a normalized time (0..1 of one pass). Only layer 0 exists.
  void Play(std::string_view state, int layer = 0, float normalizedTime = 0);

  const std::string& CurrentState() const;
  float NormalizedTime() const { return normalizedTime_; }  // 0..1 within the current pass
  float StateTime() const { return stateTime_; }           // seconds since the state began
  // Advances time and applies transitions; runs each frame, and can be called by tests.
  void Step(float dt);

 protected:
  void OnFrame(float dt) override { Step(dt); }

 private:
  void Enter(int state, float normalizedTime);
  bool Final() const;
  void ResolveTransitions();

  // The controller's transitions with their states and parameters looked up once, so a frame
  // compares indices, not names.
  struct Resolved {
    int from;  // -1 = from any state
    int to;
    int trigger;  // slot in triggers_, or -1 when the transition is a bool's
    int boolSlot; // slot in bools_ when it is not a trigger's
    bool boolValue;
  };
  struct Param {
    std::string name;
    bool value = false;  // a trigger's: set
  };
  // The slot of a parameter, made when `create` and missing; -1 when missing otherwise.
  static int Slot(std::vector<Param>& params, std::string_view name, bool create);
  static int Find(const std::vector<Param>& params, std::string_view name);

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<Resolved> resolved_;
  std::vector<Param> triggers_;  // every trigger named so far, set or not
  std::vector<Param> bools_;
  int state_ = 0;
  float normalizedTime_ = 0;
  float stateTime_ = 0;
};

}  // namespace qor::engine
