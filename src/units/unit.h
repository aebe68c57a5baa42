#pragma once
// The base of every fighting unit: health and damage, the unit's engine parts, the hit flash, the
// strike that lands 0.2 s after an attack begins, and the death sequence.

#include <cstdint>

#include "platform/animator.h"
#include "platform/collider.h"
#include "platform/component.h"
#include "platform/nav_agent.h"
#include "platform/particle_effect.h"
#include "platform/ref.h"
#include "platform/render_model.h"
#include "platform/sound_source.h"
#include "platform/ui.h"

namespace Qor {

namespace engine = qor::engine;

class Unit : public engine::Component {
 public:
  // The unit's engine parts, set by its template.
  engine::Ref<engine::NavAgent> navAgent;
  engine::Ref<engine::Animator> bodyAnimator;
  engine::Ref<engine::Animator> shadowAnimator;  // optional
  engine::Ref<engine::ParticleEffect> shotEffect;  // ranged kinds
  engine::Ref<engine::Slider> healthBar;
  engine::Ref<engine::Image> healthLag;  // the fill that follows the bar down
  engine::Ref<engine::GameObject> innerCollider;
  engine::Ref<engine::MeshRenderer> bodyRenderer;

  int32_t Health() const { return health_; }
  int32_t MaxHealth() const { return maxHealth_; }  // the health it started the battle with
  int32_t Damage() const { return damage_; }
  float AttackTimer() const { return attackTimer_; }  // seconds between two strikes
  bool IsDead() const { return dead_; }
  bool IsEnemy() const { return enemy_; }
  // Its template's stats; a test may change them on the field.
  void SetHealth(int32_t health) { health_ = health; }
  void SetDamage(int32_t damage) { damage_ = damage; }
  void SetAttackTimer(float seconds) { attackTimer_ = seconds; }

  void TakeDamage(int32_t amount);
  void StrikeAfterDelay(Unit* target);

  // Game time of the last hit, for the renderer's hit pose; -1 = never hit.
  double LastHitTime() const { return lastHitTime_; }

 protected:
  // The lagging fill may be above the bar: set by a hit, cleared once the fill has caught up, so
  // a frame reads the bar's two widgets only while there is something to follow.
  bool healthLagging_ = false;
  int32_t health_ = 10;
  int32_t maxHealth_ = 10;
  int32_t damage_ = 2;
  float attackTimer_ = 1.0f;
  bool dead_ = false;
  bool enemy_ = false;
  engine::Routine HitFlash();
  engine::Routine StrikeRoutine(engine::Ref<Unit> target);
  // Called as the unit dies, before its body goes inert: it leaves its side of the battle.
  virtual void LeaveBattle() = 0;

 private:
  void DeathSequence();
  int TextureIndex(bool hit) const { return (enemy_ ? 0 : 2) + (hit ? 1 : 0); }
  double lastHitTime_ = -1;
};

}  // namespace Qor
