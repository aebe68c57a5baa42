#pragma once
// A small state machine for unit animation: trigger and boolean parameters, states and
// transitions, and Play(state, layer, normalizedTime). A trigger stays set until a transition uses
// it. A final state (death) is left by nothing. The renderer poses models from the current state
// and its normalized time.

#include <cstdint>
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
  // Asleep, the animator is not stepped; its state's time still reads as if it were, and the
  // sleep's time is stepped in one go when it wakes.
  float NormalizedTime() const;                                 // 0..1 within the current pass
  float StateTime() const { return stateTime_ + SleptSeconds(); }  // seconds since the state began
  // Advances time and applies transitions; runs each frame, and can be called by tests.
  void Step(float dt);

 protected:
  void OnFrame(float dt) override { Step(dt); }
  void OnSleepChanged(bool sleeping) override;

 private:
  void Enter(int state, float normalizedTime);
  float SleptSeconds() const;
  bool Final() const;

  // A controller's transitions with their states and parameters looked up once, shared by all
  // of its animators, so a frame tests bits and touches little memory of its own.
  struct Compiled {
    struct Transition {
      int from;  // -1 = from any state
      int to;
      int trigger;   // bit in the trigger mask, or -1 when the transition is a bool's
      int boolBit;   // bit in the bool mask when it is not a trigger's
      bool boolValue;
    };
    std::vector<Transition> transitions;
    // By state: the transitions that can leave it (its own and the any-state ones), in order,
    // so a step looks at a handful, not all.
    std::vector<std::vector<Transition>> leaving;
    std::vector<std::string> triggers, bools;  // the names of the bits
    int Bit(const std::vector<std::string>& names, std::string_view name) const;
  };
  static std::shared_ptr<const Compiled> Compile(const std::shared_ptr<const AnimatorController>& controller);
  struct Param {
    std::string name;
    bool value = false;
  };
  bool GetParam(bool trigger, std::string_view name) const;
  void SetParam(bool trigger, std::string_view name, bool value);

  std::shared_ptr<const AnimatorController> controller_;
  std::shared_ptr<const Compiled> compiled_;
  uint64_t triggerBits_ = 0, boolBits_ = 0;
  // Parameters the controller does not name, kept by name (set by a caller, used by nothing).
  std::vector<Param> otherTriggers_, otherBools_;
  int state_ = 0;
  float normalizedTime_ = 0;  // as entered; after a step it follows from the state's time
  bool timeFromStep_ = false;
  float SteppedNormalizedTime() const;
  float stateTime_ = 0;
  double sleptAt_ = -1;  // game time it fell asleep; -1 = awake
};

}  // namespace qor::engine
