/*
 * Turns two events of the stage manager into a row of icons: laidOut creates one icon per stage,
 * and stageChanged colours them. BuildIcons has to run first, since ShowCurrent ignores an index
 * beyond the icons held.
 */
#include "screens/stage_strip.h"

#include "core/scene_services.h"
#include "level/stage_manager.h"
#include "platform/game_object.h"

namespace Qor {

namespace engine = qor::engine;

void StageStrip::OnEnable() {
  if (StageManager* stages = SceneServices::Find<StageManager>()) {
    laidOutListener_ = stages->laidOut.Add([this](int32_t count) { BuildIcons(count); }, this);
    stageListener_ = stages->stageChanged.Add([this](int32_t index) { ShowCurrent(index); }, this);
  }
}

void StageStrip::OnDisable() {
  laidOutListener_.Reset();
  stageListener_.Reset();
}

void StageStrip::BuildIcons(int32_t count) {
  if (!iconTemplate) return;
  for (int32_t i = 0; i < count; ++i) {
    engine::GameObject& icon = GetScene().Instantiate(*iconTemplate, {0, 0, 0}, engine::Quat{});
    icon.GetTransform().SetParent(iconParent.Get(), true);
    icon.GetTransform().SetLocalPosition({0, 0, 0});
    icon.GetTransform().SetLocalScale({1, 1, 1});
    icons_.emplace_back(icon.GetComponent<engine::Image>());
  }
}

void StageStrip::ShowCurrent(int32_t index) {
  const int32_t count = static_cast<int32_t>(icons_.size());
  if (index < 0 || index >= count) return;
  // Repaints every earlier icon, so a jump over several stages leaves no gap: with 5 icons, index
  // 2 paints 0 and 1 as passed and 2 as current, and leaves 3 and 4 untouched.
  for (int32_t i = 0; i < index; ++i)
    if (engine::Image* image = icons_[i].Get()) image->color = passedColour;
  if (engine::Image* image = icons_[index].Get()) image->color = currentColour;
}

}  // namespace Qor
