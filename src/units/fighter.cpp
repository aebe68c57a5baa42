#include "units/fighter.h"

#include "core/saturating.h"
#include "core/scene_services.h"
#include "economy/shop.h"
#include "platform/log.h"
#include "platform/random.h"
#include "units/battlefield.h"
#include "units/enemy_marker.h"
#include "units/unit_names.h"

namespace Qor {

namespace {
constexpr float kLaggingFillPerSecond = 1.0f / 1.5f;  // share of the whole bar
constexpr double kWalkDelaySeconds = 0.6;
}  // namespace

void Fighter::OnStart() {
  enemy_ = Object().GetComponent<EnemyMarker>() != nullptr;
  cooldown_ = engine::Random::Range(0.4f, 1.0f);
  ApplyLevelBonus();
  maxHealth_ = health_;
  attackSound_ = Object().GetComponent<engine::SoundSource>();
}

void Fighter::ApplyLevelBonus() {
  int32_t bonus = 0;
  if (enemy_) {
    if (const Battlefield* battle = SceneServices::Find<Battlefield>())
      bonus = isBoss && kind->bossGainsPerLevelWon ? SaturatingMul(3, battle->LevelsWon()) : battle->EnemyLevel();
  } else if (const Shop* shop = SceneServices::Find<Shop>()) {
    bonus = shop->UpgradeLevel(kindIndex);
  }
  health_ = SaturatingAdd(health_, bonus);
  damage_ = SaturatingAdd(damage_, bonus);
}

void Fighter::OnFrame(float dt) {
  engine::NavAgent* agent = navAgent.Get();
  // The run flag is told when it changes; nothing else sets it.
  const bool running = agent && agent->Velocity().SqrLength() > 0;
  if (running != runShown_)
    if (engine::Animator* animator = bodyAnimator.Get()) {
      animator->SetBool(UnitNames::kRunFlag, running);
      runShown_ = running;
    }

  if (kind->attack == AttackStyle::Melee && !dead_ && agent)
    if (engine::Transform* target = target_.Get()) agent->SetDestination(target->Position());

  // A chased target whose object is gone (the army was re-created, a body was removed) is lost:
  // without this a chaser that never touched it would stand still for the rest of the battle.
  if (!attacking_ && !dead_ && target_.GetHandle() != engine::Handle{} && !target_) {
    target_.Reset();
    AcquireTarget();
  }

  if (healthLagging_) {
    engine::Image* fill = healthLag.Get();
    const engine::Slider* bar = healthBar.Get();
    if (fill && bar && fill->fillAmount > bar->value)
      fill->fillAmount -= dt * kLaggingFillPerSecond;
    else
      healthLagging_ = false;
  }

  if (!attacking_ || dead_) return;
  if (cooldown_ > 0) {
    cooldown_ -= dt;
    return;
  }
  // A target that is dead, or whose object is gone (the army was re-created), is lost.
  Fighter* targetUnit = targetUnit_.Get();
  if (!targetUnit || targetUnit->IsDead()) {
    attacking_ = false;
    target_.Reset();
    cooldown_ = 0;
    AcquireTarget();
    return;
  }
  cooldown_ = attackTimer_;
  if (kind->attack == AttackStyle::Ranged) {
    if (engine::Animator* animator = bodyAnimator.Get()) animator->SetTrigger(UnitNames::kArcherShotTrigger);
    if (engine::Transform* target = target_.Get()) {
      engine::Vec3 look = target->Position() - GetTransform().Position();
      if (look.SqrLength() > 1e-8f) GetTransform().LookAlong(look);
    }
    if (engine::ParticleEffect* shot = shotEffect.Get()) shot->Play();
  } else if (engine::Animator* animator = bodyAnimator.Get()) {
    animator->SetTrigger(UnitNames::kMeleeAttackTrigger);
  }
  StrikeAfterDelay(targetUnit);
  if (engine::SoundSource* audio = attackSound_.Get()) {
    audio->pitch = engine::Random::Range(0.8f, 1.1f);
    audio->Play();
  }
}

void Fighter::AcquireTarget() {
  if (holding_) return;
  Battlefield* battle = SceneServices::Find<Battlefield>();
  Fighter* picked = battle ? battle->PickOpponent(enemy_) : nullptr;
  if (picked) target_ = &picked->GetTransform();
  engine::Transform* target = target_.Get();
  if (!target) {
    attacking_ = false;
  } else if (kind->attack == AttackStyle::Ranged) {
    attacking_ = true;
  }
  if (target) targetUnit_ = target->Object().GetComponent<Fighter>();
}

void Fighter::LeaveBattle() {
  if (Battlefield* battle = SceneServices::Find<Battlefield>()) battle->UnitFell(*this);
}

void Fighter::MoveTo(engine::Vec3 point) {
  target_.Reset();
  if (engine::NavAgent* agent = navAgent.Get()) agent->stoppingDistance = 0;
  attacking_ = false;
  StartRoutine(WalkAfterDelay(point));
}

engine::Routine Fighter::WalkAfterDelay(engine::Vec3 point) {
  co_await engine::Wait(kWalkDelaySeconds);
  if (engine::NavAgent* agent = navAgent.Get()) agent->SetDestination(point);
}

void Fighter::Celebrate() {
  target_.Reset();
  attacking_ = false;
  if (engine::NavAgent* agent = navAgent.Get()) agent->Stop();
  if (engine::Animator* animator = bodyAnimator.Get()) {
    animator->Play(UnitNames::kCheerState, 0, engine::Random::Range(0.0f, 0.7f));
    animator->SetTrigger(UnitNames::kCheerTrigger);
  }
}

void Fighter::OnContact(engine::Collider& other) {
  const char* wanted = enemy_ ? UnitNames::kPlayerUnitTag : UnitNames::kEnemyUnitTag;
  const char* ownSide = enemy_ ? UnitNames::kEnemyUnitTag : UnitNames::kPlayerUnitTag;
  // A unit of the other side that touches a sleeping one wakes it, to be engaged as ever; an
  // awake one of its own side does too, so it is pushed aside as a live one would be.
  if (IsSleeping() && (other.Object().CompareTag(wanted) || (!other.IsSleeping() && other.Object().CompareTag(ownSide))))
    GetScene().SetSleeping(Object(), false);
  if (!other.Object().CompareTag(wanted)) return;
  target_ = &other.GetTransform();
  Engage();
  if (enemy_ && isBoss) engine::Log::Info(UnitNames::kBossContactLine);
}

void Fighter::Engage() {
  attacking_ = true;
  engine::Transform* target = target_.Get();
  targetUnit_ = target ? target->Object().GetComponent<Fighter>() : nullptr;
}

}  // namespace Qor
