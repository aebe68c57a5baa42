#pragma once
// The base of every fighting unit: health and damage, the unit's engine parts, the hit flash, the
// strike that lands 0.2 s after an attack begins, and the death sequence.

#include <cstdint>

#include "platform/animator.h"
#include "platform/collider.h"
#include "platform/component.h"
#include "platform/nav_agent.h"
#include "platform/ref.h"
#include "platform/render_model.h"
#include "platform/particle_effect.h"
#include "platform/sound_source.h"
#include "platform/ui.h"

namespace Qor {

namespace engine = qor::engine;

class Unit : public engine::Component {
 public:
  static constexpr int32_t kCoinsPerKill = 5;  // paid for every enemy that dies

  int32_t Health = 10;
  int32_t Damage = 2;
  float AttackTimer = 1.0f;  // seconds between two strikes
  engine::Ref<engine::NavAgent> NavMeshAgent;
  engine::Ref<engine::Animator> AgentAnimator;
  engine::Ref<engine::Animator> ShadowAnimator;  // optional
  engine::Ref<engine::ParticleEffect> ArcherParticle;
  engine::Ref<engine::Slider> HealthProgress;
  engine::Ref<engine::Image> HealthProgressAnim;
  engine::Ref<engine::GameObject> InnerCapsuleCollider;
  engine::Ref<engine::MeshRenderer> CharacterMesh;
  bool IsDead = false;
  bool IsEnemy = false;
  int32_t HealthStartValue = 10;

  void TakeDamage(int32_t amount);
  void StrikeAfterDelay(Unit* target);

  // Game time of the last hit, for the renderer's hit pose; -1 = never hit.
  double LastHitTime() const { return _lastHitTime; }

 protected:
  // The lagging fill may be above the bar: set by a hit, cleared once the fill has caught up, so
  // a frame reads the bar's two widgets only while there is something to follow.
  bool _healthLagging = false;
  engine::Routine HitFlash();
  engine::Routine StrikeRoutine(engine::Ref<Unit> target);
  // Called as the unit dies, before its body goes inert: it leaves its side of the battle.
  virtual void LeaveBattle() = 0;

 private:
  void DeathSequence();
  int TextureIndex(bool hit) const { return (IsEnemy ? 0 : 2) + (hit ? 1 : 0); }
  double _lastHitTime = -1;
};

}  // namespace Qor
