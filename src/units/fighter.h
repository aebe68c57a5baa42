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
  engine::Ref<engine::Transform> _target;
  bool isBoss = false;
  engine::Ref<Fighter> _targetUnit;
  bool _isAttack = false;
  bool IsStop = true;  // units stand still until a battle releases them
  float _cooldown = 0;  // seconds until the next strike
  engine::Ref<engine::SoundSource> _attackAudio;

  void AcquireTarget();
  void MoveTo(engine::Vec3 point);
  void Celebrate();

 protected:
  void OnStart() override;
  void OnFrame(float dt) override;
  void OnContact(engine::Collider& other) override;
  void LeaveBattle() override;

 private:
  void ApplyLevelBonus();
  void Engage();
  engine::Routine WalkAfterDelay(engine::Vec3 point);
};

}  // namespace Qor
