#include "units/unit.h"

#include "core/saturating.h"
#include "core/scene_services.h"
#include "economy/wallet.h"
#include "level/battle_controller.h"
#include "level/player_army.h"
#include "level/stage_item.h"
#include "level/stages_manager.h"
#include "platform/scene.h"
#include "screens/game_ui.h"
#include "units/unit_names.h"
#include "units/warrior.h"

namespace Qor {

namespace {
constexpr double kFlashSeconds = 0.15;
constexpr double kStrikeDelaySeconds = 0.2;
constexpr double kCoinBurstSeconds = 2.0;
constexpr double kBodySeconds = 10.0;
}  // namespace

void Unit::TakeDamage(int32_t amount) {
  BattleController* battle = SceneServices::BattleController();
  Health = SaturatingSub(Health, amount);
  _lastHitTime = GetEngine().GetTime().time;
  _healthLagging = true;
  if (auto* bar = HealthProgress.Get())
    bar->SetValue(HealthStartValue != 0 ? static_cast<float>(Health) / static_cast<float>(HealthStartValue) : 0.0f);
  if (auto* mesh = CharacterMesh.Get(); mesh && battle) mesh->GetMaterial().mainTexture = battle->CharacterTextures[TextureIndex(true)];
  StartRoutine(HitFlash());
  if (!IsDead)
    if (auto* bar = HealthProgress.Get()) bar->Object().SetActive(true);
  if (Health > 0 || IsDead) return;
  DeathSequence();
}

void Unit::DeathSequence() {
  auto* self = static_cast<QorWarrior*>(this);
  if (auto* animator = AgentAnimator.Get()) animator->SetTrigger(UnitNames::kDeathTrigger);
  if (QorStagesManager* stages = SceneServices::QorStagesManager())
    if (QorStageItem* stage = stages->CurrentStageItem()) stage->RemoveUnit(self);
  if (PlayerArmy* army = SceneServices::PlayerArmy()) army->RemoveUnit(self);
  BattleController* battle = SceneServices::BattleController();
  if (battle) battle->CheckStageOutcome();
  if (auto* agent = NavMeshAgent.Get()) {
    agent->Stop();
    agent->SetEnabled(false);
  }
  if (auto* contact = Object().GetComponent<engine::CapsuleCollider>()) contact->SetEnabled(false);
  if (auto* inner = InnerCapsuleCollider.Get()) inner->SetActive(false);
  if (auto* mesh = CharacterMesh.Get(); mesh && battle) mesh->SetMaterial(battle->DeathMaterial);
  if (auto* shadow = ShadowAnimator.Get()) shadow->SetTrigger(UnitNames::kShadowDeathTrigger);
  if (IsEnemy) {
    engine::Scene& scene = GetScene();
    if (battle && battle->GoldForDeadPrefab) {
      engine::GameObject& burst = scene.Instantiate(*battle->GoldForDeadPrefab, GetTransform().Position(), engine::Quat{});
      scene.Destroy(burst, kCoinBurstSeconds);
    }
    if (Wallet* wallet = SceneServices::Wallet()) wallet->AddCoins(kCoinsPerKill);
    if (QorGameUI* ui = SceneServices::QorGameUI()) ui->PlayCoinSound();
  }
  GetScene().Destroy(Object(), kBodySeconds);
  if (auto* bar = HealthProgress.Get()) bar->Object().SetActive(false);
  IsDead = true;
}

engine::Routine Unit::HitFlash() {
  co_await engine::Wait(kFlashSeconds);
  BattleController* battle = SceneServices::BattleController();
  auto* mesh = CharacterMesh.Get();
  if (!mesh || !battle) co_return;
  engine::Material& material = mesh->GetMaterial();
  material.mainTexture = battle->CharacterTextures[TextureIndex(false)];
  if (IsDead) material.mainTexture = nullptr;
}

void Unit::StrikeAfterDelay(QorWarrior* target) { StartRoutine(StrikeRoutine(target)); }

engine::Routine Unit::StrikeRoutine(engine::Ref<QorWarrior> target) {
  co_await engine::Wait(kStrikeDelaySeconds);
  // A target whose object is gone (the army re-created meanwhile) has nothing left to hit.
  if (QorWarrior* unit = target.Get()) unit->TakeDamage(Damage);
}

}  // namespace Qor
