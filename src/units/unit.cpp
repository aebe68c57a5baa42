/*
 * Carries a blow from attacker to victim: the strike routine waits, then calls TakeDamage on its
 * target, which updates health, bar and texture and, at zero health, runs the death sequence.
 * Looks and payment come from the scene's Battlefield, and those steps are skipped when there is
 * none.
 */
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
  health_ = SaturatingSub(health_, amount);
  lastHitTime_ = GetEngine().GetTime().time;
  healthLagging_ = true;
  if (auto* bar = healthBar.Get())
    bar->SetValue(maxHealth_ != 0 ? static_cast<float>(health_) / static_cast<float>(maxHealth_) : 0.0f);
  if (auto* mesh = bodyRenderer.Get(); mesh && battle) mesh->GetMaterial().mainTexture = battle->Skins().textures[TextureIndex(true)];
  StartRoutine(HitFlash());
  if (!dead_)
    if (auto* bar = healthBar.Get()) bar->Object().SetActive(true);
  // A unit already dead still loses health and flashes, but stops here, so it does not leave its
  // side or get paid for twice.
  if (health_ > 0 || dead_) return;
  DeathSequence();
}

void Unit::DeathSequence() {
  if (auto* animator = bodyAnimator.Get()) animator->SetTrigger(UnitNames::kDeathTrigger);
  // dead_ is still false at this point, so whatever LeaveBattle calls sees IsDead() as false for
  // this unit.
  LeaveBattle();
  Battlefield* battle = SceneServices::Find<Battlefield>();
  if (auto* agent = navAgent.Get()) {
    agent->Stop();
    agent->SetEnabled(false);
  }
  if (auto* contact = Object().GetComponent<engine::CapsuleCollider>()) contact->SetEnabled(false);
  if (auto* inner = innerCollider.Get()) inner->SetActive(false);
  if (auto* mesh = bodyRenderer.Get(); mesh && battle) mesh->SetMaterial(battle->Skins().death);
  if (auto* shadow = shadowAnimator.Get()) shadow->SetTrigger(UnitNames::kShadowDeathTrigger);
  if (enemy_ && battle) battle->PayForKill(GetTransform().Position());
  GetScene().Destroy(Object(), kBodySeconds);
  if (auto* bar = healthBar.Get()) bar->Object().SetActive(false);
  dead_ = true;
  // The body lies still until it is removed: it has nothing left to do each frame.
  GetScene().SetSleeping(Object(), true);
}

engine::Routine Unit::HitFlash() {
  co_await engine::Wait(kFlashSeconds);
  const Battlefield* battle = SceneServices::Find<Battlefield>();
  auto* mesh = bodyRenderer.Get();
  if (!mesh || !battle) co_return;
  // The material is fetched after the wait because a killing hit has meanwhile put the death
  // material on the mesh; a dead unit then ends with no texture.
  engine::Material& material = mesh->GetMaterial();
  material.mainTexture = battle->Skins().textures[TextureIndex(false)];
  if (dead_) material.mainTexture = nullptr;
}

void Unit::StrikeAfterDelay(Unit* target) { StartRoutine(StrikeRoutine(target)); }

// Damage is read when the blow lands, so a change made during the delay counts.
engine::Routine Unit::StrikeRoutine(engine::Ref<Unit> target) {
  co_await engine::Wait(kStrikeDelaySeconds);
  // A target whose object is gone (the army re-created meanwhile) has nothing left to hit.
  if (Unit* unit = target.Get()) unit->TakeDamage(damage_);
}

}  // namespace Qor
