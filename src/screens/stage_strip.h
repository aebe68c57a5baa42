#pragma once
// The strip of stage icons: one per stage of the level, coloured for the stages passed and the
// one the army stands on.

#include <cstdint>
#include <vector>

#include "platform/component.h"
#include "platform/event.h"
#include "platform/math.h"
#include "platform/ref.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace Qor {

class StageStrip : public qor::engine::Component {
 public:
  // Follows the stage manager: icons as its level is laid out, colours as the army moves on.
  qor::engine::Ref<qor::engine::Transform> stagesUIParent;
  qor::engine::PrefabRef stageItemUIPrefab;
  std::vector<qor::engine::Color> stagesUIColors_;  // 0: passed, 1: current
  std::vector<qor::engine::Ref<qor::engine::Image>> stageIcons_;

  void BuildIcons(int32_t count);
  void ShowCurrent(int32_t index);

 protected:
  // The strip stands before the stage manager in the scene, so it listens before the level is
  // laid out.
  void OnEnable() override;
  void OnDisable() override;

 private:
  qor::engine::Subscription laidOutListener_;
  qor::engine::Subscription stageListener_;
};

}  // namespace Qor
