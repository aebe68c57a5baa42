#include "platform/animator.h"

#include <algorithm>
#include <cmath>

namespace qor::engine {
namespace {
const std::string kNoState;
}

int AnimatorController::StateIndex(std::string_view name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

Animator::Animator(std::shared_ptr<const AnimatorController> controller) : controller_(std::move(controller)) {
  ResolveTransitions();
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  state_ = 0;
  normalizedTime_ = stateTime_ = 0;
  ResolveTransitions();
}

int Animator::Find(const std::vector<Param>& params, std::string_view name) {
  for (size_t i = 0; i < params.size(); ++i)
    if (params[i].name == name) return static_cast<int>(i);
  return -1;
}

int Animator::Slot(std::vector<Param>& params, std::string_view name, bool create) {
  const int found = Find(params, name);
  if (found >= 0 || !create) return found;
  params.push_back({std::string(name), false});
  return static_cast<int>(params.size()) - 1;
}

void Animator::ResolveTransitions() {
  resolved_.clear();
  if (!controller_) return;
  for (const auto& t : controller_->transitions) {
    const int to = controller_->StateIndex(t.to);
    const int from = t.from.empty() ? -1 : controller_->StateIndex(t.from);
    // A transition naming a state that does not exist can never fire.
    if (to < 0 || (!t.from.empty() && from < 0) || (t.trigger.empty() && t.boolName.empty())) continue;
    const bool byTrigger = !t.trigger.empty();
    resolved_.push_back({from, to, byTrigger ? Slot(triggers_, t.trigger, true) : -1,
                         byTrigger ? -1 : Slot(bools_, t.boolName, true), t.boolValue});
  }
}

void Animator::SetTrigger(std::string_view name) { triggers_[Slot(triggers_, name, true)].value = true; }

void Animator::ResetTrigger(std::string_view name) {
  if (const int slot = Find(triggers_, name); slot >= 0) triggers_[slot].value = false;
}

bool Animator::IsTriggerSet(std::string_view name) const {
  const int slot = Find(triggers_, name);
  return slot >= 0 && triggers_[slot].value;
}

void Animator::SetBool(std::string_view name, bool value) { bools_[Slot(bools_, name, true)].value = value; }

bool Animator::GetBool(std::string_view name) const {
  const int slot = Find(bools_, name);
  return slot >= 0 && bools_[slot].value;
}

void Animator::Play(std::string_view state, int /*layer*/, float normalizedTime) {
  if (!controller_ || Final()) return;
  const int index = controller_->StateIndex(state);
  if (index >= 0) Enter(index, normalizedTime);
}

const std::string& Animator::CurrentState() const {
  return controller_ && !controller_->states.empty() ? controller_->states[state_].name : kNoState;
}

bool Animator::Final() const { return controller_ && !controller_->states.empty() && controller_->states[state_].final; }

void Animator::Enter(int state, float normalizedTime) {
  state_ = state;
  normalizedTime_ = std::clamp(normalizedTime, 0.0f, 1.0f);
  stateTime_ = normalizedTime_ * controller_->states[state].length;
}

void Animator::Step(float dt) {
  if (!controller_ || controller_->states.empty()) return;
  if (!Final()) {
    for (const Resolved& r : resolved_) {
      if (r.from >= 0 && r.from != state_) continue;
      if (r.trigger >= 0) {
        if (!triggers_[r.trigger].value) continue;
        triggers_[r.trigger].value = false;
      } else if (bools_[r.boolSlot].value != r.boolValue || r.to == state_) {
        continue;
      }
      Enter(r.to, 0);
      break;
    }
  }
  const auto& state = controller_->states[state_];
  stateTime_ += dt;
  const float length = std::max(state.length, 1e-3f);
  if (state.loop) {
    normalizedTime_ = std::fmod(stateTime_ / length, 1.0f);
  } else {
    normalizedTime_ = std::min(1.0f, stateTime_ / length);
    if (stateTime_ >= length && !state.final && !state.next.empty()) {
      const int next = controller_->StateIndex(state.next);
      if (next >= 0) Enter(next, 0);
    }
  }
}

}  // namespace qor::engine
