#pragma once
// The number of levels won, loaded when the scene wakes and counted by the victory button.

#include <cstdint>

#include "platform/component.h"

namespace Qor {

class LevelCounter : public qor::engine::Component {
 public:
  int32_t CompletedLevels() const { return completedLevels_; }
  void Increment();

 protected:
  void OnWake() override;

 private:
  int32_t completedLevels_ = 0;
};

}  // namespace Qor
