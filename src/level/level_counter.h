#pragma once
// The number of levels won, loaded when the scene wakes and counted by the victory button.

#include <cstdint>

#include "platform/component.h"

namespace Qor {

class LevelCounter : public qor::engine::Component {
 public:
  int32_t CompletedLevels = 0;
  void Increment();

 protected:
  void OnWake() override;
};

}  // namespace Qor
