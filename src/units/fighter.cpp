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
  IsEnemy = Object().GetComponent<EnemyMarker>() != nullptr;
  _cooldown = engine::Random::Range(0.4f, 1.0f);
  ApplyLevelBonus();
  HealthStartValue = Health;
  _attackAudio = Object().GetComponent<engine::SoundSource>();
}

void Fighter::ApplyLevelBonus() {
  int32_t bonus = 0;
  if (IsEnemy) {
    if (const Battlefield* battle = SceneServices::Find<Battlefield>())
      bonus = isBoss && kind->bossGainsPerLevelWon ? SaturatingMul(3, battle->LevelsWon()) : battle->EnemyLevel();
  } else if (const Shop* shop = SceneServices::Find<Shop>()) {
    bonus = shop->UpgradeLevel(kindIndex);
  }
  Health = SaturatingAdd(Health, bonus);
  Damage = SaturatingAdd(Damage, bonus);
}

void Fighter::OnFrame(float dt) {
  engine::NavAgent* agent = NavMeshAgent.Get();
  if (engine::Animator* animator = AgentAnimator.Get())
    animator->SetBool(UnitNames::kRunFlag, agent && agent->Velocity().SqrLength() > 0);

  if (kind->attack == AttackStyle::Melee && !IsDead && agent)
    if (engine::Transform* target = _target.Get()) agent->SetDestination(target->Position());

  // A chased target whose object is gone (the army was re-created, a body was removed) is lost:
  // without this a chaser that never touched it would stand still for the rest of the battle.
  if (!_isAttack && !IsDead && _target.GetHandle() != engine::Handle{} && !_target) {
    _target.Reset();
    AcquireTarget();
  }

  if (_healthLagging) {
    engine::Image* fill = HealthProgressAnim.Get();
    const engine::Slider* bar = HealthProgress.Get();
    if (fill && bar && fill->fillAmount > bar->value)
      fill->fillAmount -= dt * kLaggingFillPerSecond;
    else
      _healthLagging = false;
  }

  if (!_isAttack || IsDead) return;
  if (_cooldown > 0) {
    _cooldown -= dt;
    return;
  }
  // A target that is dead, or whose object is gone (the army was re-created), is lost.
  Fighter* targetUnit = _targetUnit.Get();
  if (!targetUnit || targetUnit->IsDead) {
    _isAttack = false;
    _target.Reset();
    _cooldown = 0;
    AcquireTarget();
    return;
  }
  _cooldown = AttackTimer;
  if (kind->attack == AttackStyle::Ranged) {
    if (engine::Animator* animator = AgentAnimator.Get()) animator->SetTrigger(UnitNames::kArcherShotTrigger);
    if (engine::Transform* target = _target.Get()) {
      engine::Vec3 look = target->Position() - GetTransform().Position();
      if (look.SqrLength() > 1e-8f) GetTransform().LookAlong(look);
    }
    if (engine::ParticleEffect* shot = ArcherParticle.Get()) shot->Play();
  } else if (engine::Animator* animator = AgentAnimator.Get()) {
    animator->SetTrigger(UnitNames::kMeleeAttackTrigger);
  }
  StrikeAfterDelay(targetUnit);
  if (engine::SoundSource* audio = _attackAudio.Get()) {
    audio->pitch = engine::Random::Range(0.8f, 1.1f);
    audio->Play();
  }
}

void Fighter::AcquireTarget() {
  if (IsStop) return;
  Battlefield* battle = SceneServices::Find<Battlefield>();
  Fighter* picked = battle ? battle->PickOpponent(IsEnemy) : nullptr;
  if (picked) _target = &picked->GetTransform();
  engine::Transform* target = _target.Get();
  if (!target) {
    _isAttack = false;
  } else if (kind->attack == AttackStyle::Ranged) {
    _isAttack = true;
  }
  if (target) _targetUnit = target->Object().GetComponent<Fighter>();
}

void Fighter::LeaveBattle() {
  if (Battlefield* battle = SceneServices::Find<Battlefield>()) battle->UnitFell(*this);
}

void Fighter::MoveTo(engine::Vec3 point) {
  _target.Reset();
  if (engine::NavAgent* agent = NavMeshAgent.Get()) agent->stoppingDistance = 0;
  _isAttack = false;
  StartRoutine(WalkAfterDelay(point));
}

engine::Routine Fighter::WalkAfterDelay(engine::Vec3 point) {
  co_await engine::Wait(kWalkDelaySeconds);
  if (engine::NavAgent* agent = NavMeshAgent.Get()) agent->SetDestination(point);
}

void Fighter::Celebrate() {
  _target.Reset();
  _isAttack = false;
  if (engine::NavAgent* agent = NavMeshAgent.Get()) agent->Stop();
  if (engine::Animator* animator = AgentAnimator.Get()) {
    animator->Play(UnitNames::kCheerState, 0, engine::Random::Range(0.0f, 0.7f));
    animator->SetTrigger(UnitNames::kCheerTrigger);
  }
}

void Fighter::OnContact(engine::Collider& other) {
  const char* wanted = IsEnemy ? UnitNames::kPlayerUnitTag : UnitNames::kEnemyUnitTag;
  if (!other.Object().CompareTag(wanted)) return;
  _target = &other.GetTransform();
  Engage();
  if (IsEnemy && isBoss) engine::Log::Info(UnitNames::kBossContactLine);
}

void Fighter::Engage() {
  _isAttack = true;
  engine::Transform* target = _target.Get();
  _targetUnit = target ? target->Object().GetComponent<Fighter>() : nullptr;
}

}  // namespace Qor
