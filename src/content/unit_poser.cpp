/*
 * Turns the animator's state and time into limb angles once per drawn frame. Every angle starts at
 * zero and a state sets only those it uses, so nothing carries over from the previous pose. A
 * state without its own branch gets the idle sway, and an empty limb or body reference is skipped.
 */
#include "content/unit_poser.h"

#include <cmath>

#include "platform/game_object.h"
#include "units/unit_names.h"

namespace Qor::Content {

namespace engine = qor::engine;
using engine::Quat;

void UnitPoser::OnBeforeDraw() {
  const engine::Animator* anim = animator.Get();
  if (!anim) return;
  const std::string& state = anim->CurrentState();
  const float t = anim->NormalizedTime();
  float armL = 0, armR = 0, legL = 0, legR = 0, lean = 0, lift = 0, fall = 0, headTilt = 0;
  if (state == "Run") {
    const float s = std::sin(anim->StateTime() * 11.0f);
    armL = 40 * s;
    armR = -40 * s;
    legL = -35 * s;
    legR = 35 * s;
    lean = 8;
    lift = 0.06f * std::fabs(s);
  } else if (state == "Attack") {
    // Wind up over the first third, then chop down.
    armR = t < 0.35f ? -150 * (t / 0.35f) : -150 + 200 * std::min(1.0f, (t - 0.35f) / 0.3f);
    lean = t < 0.35f ? -4 : 12;
  } else if (state == "Shoot") {
    armL = -90;
    // The draw fills the first half of the state: the arm goes from -90 to -60 degrees at t =
    // 0.25, is back at -90 by t = 0.5 and then holds.
    armR = -90 + 30 * std::sin(std::min(1.0f, t * 2) * engine::kPi);
  } else if (state == "Cheer") {
    const float s = std::sin(t * 2 * engine::kPi);
    armL = armR = -160 + 20 * s;
    lift = 0.25f * std::max(0.0f, s);
  } else if (state == "Death") {
    fall = 90 * std::min(1.0f, t * 1.6f);
    armL = armR = -30;
    headTilt = 20;
  } else {
    const float s = std::sin(anim->StateTime() * 2.5f);
    armL = 4 * s;
    armR = -4 * s;
    lift = 0.015f * s;
  }
  auto pose = [](const engine::Ref<engine::Transform>& limb, float degreesX) {
    if (engine::Transform* l = limb.Get()) l->SetLocalRotation(Quat::EulerDegrees(degreesX, 0, 0));
  };
  pose(armLeft, armL);
  pose(armRight, armR);
  pose(legLeft, legL);
  pose(legRight, legR);
  pose(head, headTilt);
  if (engine::Transform* b = body.Get()) {
    b->SetLocalRotation(Quat::EulerDegrees(lean - fall, 0, 0));
    // Sinks the body as it tips over, by 0.35 once fall reaches 90, which Death does at t = 0.625.
    b->SetLocalPosition({0, lift - 0.35f * fall / 90.0f, 0});
  }
}

}  // namespace Qor::Content
