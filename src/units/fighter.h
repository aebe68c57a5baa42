#pragma once
// What every unit does by itself: learns its side and level bonus when it starts; each frame runs
// its run flag, chases its target in melee, lets the lagging health fill follow the bar and
// strikes when its cooldown runs out; on contact with a unit of the other side it engages it.

#include "units/unit.h"
#include "units/unit_kind.h"

namespace Qor {

class Fighter : public Unit {
 public:
  const UnitKind* kind = nullptr;  // its row of the kind table
  int kindIndex = 0;
  bool isBoss = false;

  void AcquireTarget();
  void MoveTo(engine::Vec3 point);
  void Celebrate();

  // What it chases or shoots at, and the unit there (none while it holds or walks on).
  engine::Transform* Target() const { return target_.Get(); }
  Fighter* TargetUnit() const { return targetUnit_.Get(); }
  bool IsAttacking() const { return attacking_; }
  float Cooldown() const { return cooldown_; }  // seconds until the next strike
  void SetCooldown(float seconds) { cooldown_ = seconds; }
  // Units stand still until a battle releases them, and again once it is decided.
  bool IsHolding() const { return holding_; }
  void SetHolding(bool holding) { holding_ = holding; }
  engine::SoundSource* AttackSound() const { return attackSound_.Get(); }

 protected:
  void OnStart() override;
  void OnFrame(float dt) override;
  void OnContact(engine::Collider& other) override;
  void LeaveBattle() override;

 private:
  void ApplyLevelBonus();
  void Engage();
  engine::Routine WalkAfterDelay(engine::Vec3 point);

  engine::Ref<engine::Transform> target_;
  engine::Ref<Fighter> targetUnit_;
  bool attacking_ = false;
  bool holding_ = true;
  bool runShown_ = false;  // the run flag its animator was last given (an animator starts without it)
  float cooldown_ = 0;
  engine::Ref<engine::SoundSource> attackSound_;
};

}  // namespace Qor
