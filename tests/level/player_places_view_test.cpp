// The army at the menu, seen through the game's own camera: every unit stands inside the picture
// and above the shop's cards, whatever its size, on the first stage of a level and on the last
// stage of the longest one (the camera gains on the stages as it goes, so the army shows lower
// on later stages).

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "app/ui_item_builder.h"
#include "content/purchases.h"
#include "content/screen_layout.h"
#include "core/save_keys.h"
#include "core/scene_services.h"
#include "level/player_army.h"
#include "level/progress_world.h"
#include "level/stage_manager.h"
#include "platform/render_frame.h"
#include "platform/render_model.h"
#include "units/fighter.h"

namespace {

namespace engine = qor::engine;
namespace Keys = Qor::SaveKeys;
using engine::Vec2;
using engine::Vec3;

// The level of the catalogue with the most ordinary stages, and that count.
std::pair<int32_t, int32_t> LongestLevel() {
  test::ProgressWorld world({});
  const auto* stages = Qor::SceneServices::Find<Qor::StageManager>();
  if (!stages) throw std::runtime_error("no stage manager in the scene");
  int32_t best = 0;
  for (size_t i = 0; i < stages->levels.size(); ++i)
    if (stages->levels[i].stages.size() > stages->levels[best].stages.size()) best = static_cast<int32_t>(i);
  return {best, static_cast<int32_t>(stages->levels[best].stages.size())};
}

// The top edge of the highest shop card, in canvas pixels (y down), as the menu lays them out.
float CardsTop(engine::Scene& scene) {
  float top = std::numeric_limits<float>::max();
  for (const auto& purchase : Qor::Content::kPurchases) {
    engine::GameObject* card = scene.FindObjectByName(purchase.handler);
    if (!card) throw std::runtime_error(fmt::format("no card {}", purchase.handler));
    const auto* rect = card->GetComponent<engine::UiRect>();
    top = std::min(top, rect->Center().y - rect->size.y * rect->GetTransform().LossyScale().y / 2);
  }
  return top;
}

Qor::App::CanvasProjection CameraProjection(engine::Scene& scene) {
  const engine::Camera* camera = engine::Camera::Main(scene);
  if (!camera) throw std::runtime_error("no camera");
  engine::gfx::CameraView view;
  view.position = camera->GetTransform().Position();
  view.rotation = camera->GetTransform().Rotation();
  view.fovYDegrees = camera->fovYDegrees;
  view.nearZ = camera->nearZ;
  view.farZ = camera->farZ;
  return Qor::App::CanvasProjection::Of(view);
}

TEST(PlayerPlaces, EveryArmySizeStandsInViewAboveTheShopCards) {
  const auto [longest, ordinaryStages] = LongestLevel();
  constexpr float kHeadHeight = 1.8f;  // metres: a unit's head above its feet
  for (const int size : {1, 10, 30, 55}) {
    // The new player's two warriors, then as many archers as warriors.
    const int warriors = std::max(1, std::min(size, 2 + (size - 2) / 2)), archers = size - warriors;
    for (const int32_t stage : {0, ordinaryStages}) {
      SCOPED_TRACE(fmt::format("{} units ({} warriors) on stage {} of level {}", size, warriors, stage, longest + 1));
      test::ProgressWorld world({{Keys::kCompletedLevels, longest},
                                 {Keys::kCurrentStage, stage},
                                 {Keys::kWarriorCount, warriors},
                                 {Keys::kArcherCount, archers},
                                 {Keys::kTutorialDone, 1}});
      world.Advance(8.0);  // the camera settles on the stage
      ASSERT_TRUE(world.Shown(Qor::Content::Screens::kMenu));
      const auto* army = Qor::SceneServices::Find<Qor::PlayerArmy>();
      ASSERT_NE(army, nullptr);
      ASSERT_EQ(army->Units().Count(), size);
      const float cardsTop = CardsTop(world.GetScene());
      const Qor::App::CanvasProjection projection = CameraProjection(world.GetScene());
      for (const auto& unit : army->Units()) {
        const Vec3 feet = unit->GetTransform().Position();
        Vec2 foot{}, head{};
        ASSERT_TRUE(projection.ToCanvas(feet, foot));
        ASSERT_TRUE(projection.ToCanvas(feet + Vec3{0, kHeadHeight, 0}, head));
        const std::string where = fmt::format("unit at (x {:.2f}, z {:.2f}): feet at ({:.0f}, {:.0f}) px, head at ({:.0f}, {:.0f}) px",
                                              feet.x, feet.z, foot.x, foot.y, head.x, head.y);
        EXPECT_GT(foot.x, 0) << where;
        EXPECT_LT(foot.x, engine::kCanvasWidth) << where;
        EXPECT_GT(head.x, 0) << where;
        EXPECT_LT(head.x, engine::kCanvasWidth) << where;
        EXPECT_GT(head.y, 0) << where;
        EXPECT_LT(foot.y, cardsTop) << where << "; the cards' top edge at " << cardsTop << " px";
      }
    }
  }
}

}  // namespace
