#include "units/unit.h"

#include "core/saturating.h"
#include "core/scene_services.h"
#include "platform/scene.h"
#include "units/battlefield.h"
#include "units/unit_names.h"

namespace Qor {

namespace {
constexpr double kFlashSeconds = 0.15;
constexpr double kStrikeDelaySeconds = 0.2;
constexpr double kBodySeconds = 10.0;
}  // namespace

void Unit::TakeDamage(int32_t amount) {
  const Battlefield* battle = SceneServices::Find<Battlefield>();
  Health = SaturatingSub(Health, amount);
  _lastHitTime = GetEngine().GetTime().time;
  _healthLagging = true;
  if (auto* bar = HealthProgress.Get())
    bar->SetValue(HealthStartValue != 0 ? static_cast<float>(Health) / static_cast<float>(HealthStartValue) : 0.0f);
  if (auto* mesh = CharacterMesh.Get(); mesh && battle) mesh->GetMaterial().mainTexture = battle->Skins().textures[TextureIndex(true)];
  StartRoutine(HitFlash());
  if (!IsDead)
    if (auto* bar = HealthProgress.Get()) bar->Object().SetActive(true);
  if (Health > 0 || IsDead) return;
  DeathSequence();
}

void Unit::DeathSequence() {
  if (auto* animator = AgentAnimator.Get()) animator->SetTrigger(UnitNames::kDeathTrigger);
  LeaveBattle();
  Battlefield* battle = SceneServices::Find<Battlefield>();
  if (auto* agent = NavMeshAgent.Get()) {
    agent->Stop();
    agent->SetEnabled(false);
  }
  if (auto* contact = Object().GetComponent<engine::CapsuleCollider>()) contact->SetEnabled(false);
  if (auto* inner = InnerCapsuleCollider.Get()) inner->SetActive(false);
  if (auto* mesh = CharacterMesh.Get(); mesh && battle) mesh->SetMaterial(battle->Skins().death);
  if (auto* shadow = ShadowAnimator.Get()) shadow->SetTrigger(UnitNames::kShadowDeathTrigger);
  if (IsEnemy && battle) battle->PayForKill(GetTransform().Position());
  GetScene().Destroy(Object(), kBodySeconds);
  if (auto* bar = HealthProgress.Get()) bar->Object().SetActive(false);
  IsDead = true;
}

engine::Routine Unit::HitFlash() {
  co_await engine::Wait(kFlashSeconds);
  const Battlefield* battle = SceneServices::Find<Battlefield>();
  auto* mesh = CharacterMesh.Get();
  if (!mesh || !battle) co_return;
  engine::Material& material = mesh->GetMaterial();
  material.mainTexture = battle->Skins().textures[TextureIndex(false)];
  if (IsDead) material.mainTexture = nullptr;
}

void Unit::StrikeAfterDelay(Unit* target) { StartRoutine(StrikeRoutine(target)); }

engine::Routine Unit::StrikeRoutine(engine::Ref<Unit> target) {
  co_await engine::Wait(kStrikeDelaySeconds);
  // A target whose object is gone (the army re-created meanwhile) has nothing left to hit.
  if (Unit* unit = target.Get()) unit->TakeDamage(Damage);
}

}  // namespace Qor
