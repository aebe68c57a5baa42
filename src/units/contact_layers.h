#pragma once
// The trigger layers of the units, and which of them meet. Only a unit's contact collider is
// listened to (Fighter::OnContact): its inner collider, on an object of no side, wakes and
// engages nothing, so it meets no layer; two units of one side matter to each other only to
// wake a sleeping one, so they meet only while one of the two sleeps.

#include "platform/collider.h"

namespace Qor::ContactLayers {

inline constexpr int kPlayerUnit = 1;
inline constexpr int kEnemyUnit = 2;
inline constexpr int kInner = 3;

inline void Configure(qor::engine::TriggerWorld& world) {
  using Meeting = qor::engine::TriggerWorld::Meeting;
  for (int layer = 0; layer < qor::engine::TriggerWorld::kLayers; ++layer) world.SetMeeting(kInner, layer, Meeting::Never);
  world.SetMeeting(kPlayerUnit, kPlayerUnit, Meeting::WhileAsleep);
  world.SetMeeting(kEnemyUnit, kEnemyUnit, Meeting::WhileAsleep);
  world.SetMeeting(kPlayerUnit, kEnemyUnit, Meeting::Always);
}

}  // namespace Qor::ContactLayers
