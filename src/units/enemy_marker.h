#pragma once
// Its presence on a unit's object makes the unit an enemy.

#include "platform/component.h"

namespace Qor {

class EnemyMarker : public qor::engine::Component {};

}  // namespace Qor
