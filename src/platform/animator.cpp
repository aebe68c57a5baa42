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

void Animator::ResolveTransitions() {
  resolved_.clear();
  if (!controller_) return;
  for (const auto& t : controller_->transitions) {
    const int to = controller_->StateIndex(t.to);
    const int from = t.from.empty() ? -1 : controller_->StateIndex(t.from);
    // A transition naming a state that does not exist can never fire.
    if (to < 0 || (!t.from.empty() && from < 0) || (t.trigger.empty() && t.boolName.empty())) continue;
    resolved_.push_back({from, to, &t});
  }
}

void Animator::SetTrigger(std::string_view name) {
  if (!IsTriggerSet(name)) triggers_.emplace_back(name);
}

void Animator::ResetTrigger(std::string_view name) { std::erase(triggers_, name); }

bool Animator::IsTriggerSet(std::string_view name) const {
  return std::find(triggers_.begin(), triggers_.end(), name) != triggers_.end();
}

void Animator::SetBool(std::string_view name, bool value) {
  for (auto& [key, v] : bools_)
    if (key == name) {
      v = value;
      return;
    }
  bools_.emplace_back(std::string(name), value);
}

bool Animator::GetBool(std::string_view name) const {
  for (const auto& [key, v] : bools_)
    if (key == name) return v;
  return false;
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
      const AnimatorController::Transition& t = *r.transition;
      if (!t.trigger.empty()) {
        if (!IsTriggerSet(t.trigger)) continue;
        ResetTrigger(t.trigger);
      } else if (GetBool(t.boolName) != t.boolValue || r.to == state_) {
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
