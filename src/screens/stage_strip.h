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
  qor::engine::Ref<qor::engine::Transform> iconParent;
  qor::engine::PrefabRef iconTemplate;
  qor::engine::Color passedColour;   // of the stages behind the army
  qor::engine::Color currentColour;  // of the stage it stands on

  void BuildIcons(int32_t count);
  void ShowCurrent(int32_t index);
  const std::vector<qor::engine::Ref<qor::engine::Image>>& Icons() const { return icons_; }

 protected:
  // The strip stands before the stage manager in the scene, so it listens before the level is
  // laid out.
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::vector<qor::engine::Ref<qor::engine::Image>> icons_;
  qor::engine::Subscription laidOutListener_;
  qor::engine::Subscription stageListener_;
};

}  // namespace Qor
