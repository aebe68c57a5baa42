/*
 * Runs a unit's animation states by compiling the controller's named transitions into bit tests,
 * then stepping time against them. The compiled table is shared between animators on the same
 * controller, while parameter bits, current state and clock belong to each animator. Setters only
 * record a parameter; a later step consumes it, enters the target state and advances the clock.
 * Sleep replaces the frame steps with a timestamp, which readers add to the state's time and
 * waking turns into one large step.
 */
#include "platform/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"

namespace qor::engine {
namespace {
const std::string kNoState;
}

// The first of duplicate names wins, and -1 means no such state.
int AnimatorController::StateIndex(std::string_view name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

namespace {
constexpr int kMaxBits = 64;
}

int Animator::Compiled::Bit(const std::vector<std::string>& names, std::string_view name) const {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return -1;
}

std::shared_ptr<const Animator::Compiled> Animator::Compile(const std::shared_ptr<const AnimatorController>& controller) {
  // One compiled table per controller in use; a controller is not changed once animators run it.
  static std::vector<std::pair<std::weak_ptr<const AnimatorController>, std::shared_ptr<const Compiled>>> cache;
  // No table exists without a controller, so users of the table check for null first.
  if (!controller) return nullptr;
  // The match is by controller object, not by content: two equal controllers get a table each.
  for (const auto& [weak, compiled] : cache)
    if (!weak.expired() && weak.lock() == controller) return compiled;
  std::erase_if(cache, [](const auto& entry) { return entry.first.expired(); });
  auto compiled = std::make_shared<Compiled>();
  // Bits are numbered in order of first mention. A known name is looked up before the limit is
  // tested, so it still resolves when all 64 bits are taken.
  auto bitOf = [](std::vector<std::string>& names, const std::string& name) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<int>(i);
    if (names.size() >= kMaxBits) return -1;
    names.push_back(name);
    return static_cast<int>(names.size()) - 1;
  };
  for (const auto& t : controller->transitions) {
    const int to = controller->StateIndex(t.to);
    // -1 stands for any state here but also for an unknown name, so the check below looks at the
    // text of `from` as well.
    const int from = t.from.empty() ? -1 : controller->StateIndex(t.from);
    // A transition naming a state that does not exist can never fire.
    if (to < 0 || (!t.from.empty() && from < 0) || (t.trigger.empty() && t.boolName.empty())) continue;
    // A transition naming both a trigger and a bool goes by the trigger alone.
    const bool byTrigger = !t.trigger.empty();
    const int bit = byTrigger ? bitOf(compiled->triggers, t.trigger) : bitOf(compiled->bools, t.boolName);
    if (bit < 0) continue;  // past the 64 parameters a controller may name
    compiled->transitions.push_back({from, to, byTrigger ? bit : -1, byTrigger ? -1 : bit, t.boolValue});
  }
  // Catalogue order is kept within each state, and it is the priority in Step. With A to B, any to
  // C, B to C, state A gets the first two and state B the last two.
  compiled->leaving.resize(controller->states.size());
  for (const Compiled::Transition& t : compiled->transitions)
    for (int state = 0; state < static_cast<int>(controller->states.size()); ++state)
      if (t.from < 0 || t.from == state) compiled->leaving[state].push_back(t);
  cache.emplace_back(controller, compiled);
  return compiled;
}

Animator::Animator(std::shared_ptr<const AnimatorController> controller)
    : controller_(std::move(controller)), compiled_(Compile(controller_)) {}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  // Parameters carry over by name.
  std::vector<Param> triggers = otherTriggers_, bools = otherBools_;
  // Bits mean something only through the old table's names, so they are turned back into names
  // before that table is replaced.
  if (compiled_) {
    for (size_t i = 0; i < compiled_->triggers.size(); ++i) triggers.push_back({compiled_->triggers[i], ((triggerBits_ >> i) & 1) != 0});
    for (size_t i = 0; i < compiled_->bools.size(); ++i) bools.push_back({compiled_->bools[i], ((boolBits_ >> i) & 1) != 0});
  }
  controller_ = std::move(controller);
  compiled_ = Compile(controller_);
  triggerBits_ = boolBits_ = 0;
  otherTriggers_.clear();
  otherBools_.clear();
  // Each value lands in a bit if the new controller names it, else in the by-name lists, so it
  // survives a later change too.
  for (const Param& p : triggers) SetParam(true, p.name, p.value);
  for (const Param& p : bools) SetParam(false, p.name, p.value);
  state_ = 0;
  timeFromStep_ = false;
  normalizedTime_ = stateTime_ = 0;
}

bool Animator::GetParam(bool trigger, std::string_view name) const {
  if (compiled_)
    if (const int bit = compiled_->Bit(trigger ? compiled_->triggers : compiled_->bools, name); bit >= 0)
      return (((trigger ? triggerBits_ : boolBits_) >> bit) & 1) != 0;
  for (const Param& p : trigger ? otherTriggers_ : otherBools_)
    if (p.name == name) return p.value;
  return false;
}

void Animator::SetParam(bool trigger, std::string_view name, bool value) {
  if (compiled_)
    if (const int bit = compiled_->Bit(trigger ? compiled_->triggers : compiled_->bools, name); bit >= 0) {
      uint64_t& bits = trigger ? triggerBits_ : boolBits_;
      // Only this parameter's bit changes: for bit 3 the mask is 8.
      bits = value ? bits | (uint64_t{1} << bit) : bits & ~(uint64_t{1} << bit);
      return;
    }
  std::vector<Param>& others = trigger ? otherTriggers_ : otherBools_;
  for (Param& p : others)
    if (p.name == name) {
      p.value = value;
      return;
    }
  others.push_back({std::string(name), value});
}

void Animator::SetTrigger(std::string_view name) { SetParam(true, name, true); }
void Animator::ResetTrigger(std::string_view name) { SetParam(true, name, false); }
bool Animator::IsTriggerSet(std::string_view name) const { return GetParam(true, name); }
void Animator::SetBool(std::string_view name, bool value) { SetParam(false, name, value); }
bool Animator::GetBool(std::string_view name) const { return GetParam(false, name); }

void Animator::Play(std::string_view state, int /*layer*/, float normalizedTime) {
  // A final state ignores Play too, so a dead unit cannot be posed alive again.
  if (!controller_ || Final()) return;
  const int index = controller_->StateIndex(state);
  if (index >= 0) Enter(index, normalizedTime);
}

const std::string& Animator::CurrentState() const {
  return controller_ && !controller_->states.empty() ? controller_->states[state_].name : kNoState;
}

bool Animator::Final() const { return controller_ && !controller_->states.empty() && controller_->states[state_].final; }

// Needs a controller and a valid state index. Entering at 0.5 of a 2 second state sets its time to
// 1 second.
void Animator::Enter(int state, float normalizedTime) {
  state_ = state;
  timeFromStep_ = false;
  normalizedTime_ = std::clamp(normalizedTime, 0.0f, 1.0f);
  stateTime_ = normalizedTime_ * controller_->states[state].length;
}

float Animator::SleptSeconds() const {
  return sleptAt_ < 0 ? 0.0f : static_cast<float>(GetEngine().GetTime().time - sleptAt_);
}

float Animator::NormalizedTime() const {
  const float slept = SleptSeconds();
  if (!controller_ || controller_->states.empty()) return normalizedTime_;
  if (slept <= 0) return SteppedNormalizedTime();
  const auto& state = controller_->states[state_];
  const float length = std::max(state.length, 1e-3f);
  // Sleep is read within the current state only, without following `next`. With length 1, 0.5
  // seconds played and 2 slept, a loop reads 0.5 and a single pass reads 1.
  const float t = (stateTime_ + slept) / length;
  return state.loop ? std::fmod(t, 1.0f) : std::min(1.0f, t);
}

void Animator::OnSleepChanged(bool sleeping) {
  if (sleeping) {
    // What was asked for just before (a death) shows from the start of the sleep.
    Step(0);
    sleptAt_ = GetEngine().GetTime().time;
    return;
  }
  const float slept = SleptSeconds();
  // Cleared before the step, or the slept time would count twice: once in the state's time and
  // again in SleptSeconds.
  sleptAt_ = -1;
  Step(slept);
}

void Animator::Step(float dt) {
  if (!controller_ || controller_->states.empty()) return;
  if (!Final()) {
    // The first transition that matches wins, and at most one fires per step.
    for (const Compiled::Transition& r : compiled_->leaving[state_]) {
      if (r.trigger >= 0) {
        const uint64_t bit = uint64_t{1} << r.trigger;
        if (!(triggerBits_ & bit)) continue;
        // Used up only when its transition fires; a trigger the current state has no transition
        // for stays set. A trigger may re-enter the current state, but a bool may not, as it would
        // restart that state on every step while it holds.
        triggerBits_ &= ~bit;
      } else if ((((boolBits_ >> r.boolBit) & 1) != 0) != r.boolValue || r.to == state_) {
        continue;
      }
      Enter(r.to, 0);
      break;
    }
  }
  // Read after any transition, so this step's time goes to the state just entered.
  const auto& state = controller_->states[state_];
  stateTime_ += dt;
  // The normalized time is worked out when it is read: most steps nobody asks for it.
  timeFromStep_ = true;
  if (!state.loop) {
    const float length = std::max(state.length, 1e-3f);
    // Time past the end is dropped: at length 0.5, a step from 0.48 to 0.51 starts the next state
    // at 0.
    if (stateTime_ >= length && !state.final && !state.next.empty()) {
      const int next = controller_->StateIndex(state.next);
      if (next >= 0) Enter(next, 0);
    }
  }
}

float Animator::SteppedNormalizedTime() const {
  // Until a step runs, the entered value is returned as it was: a loop entered at 1 would
  // otherwise wrap to 0.
  if (!timeFromStep_) return normalizedTime_;
  const auto& state = controller_->states[state_];
  const float length = std::max(state.length, 1e-3f);
  return state.loop ? std::fmod(stateTime_ / length, 1.0f) : std::min(1.0f, stateTime_ / length);
}

}  // namespace qor::engine
