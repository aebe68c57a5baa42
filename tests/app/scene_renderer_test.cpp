// The scene renderer on the real game scene: what it collects (with the null renderer, no GPU
// needed) and, where a GL context can be made, what it draws.
#include "app/scene_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "app/failing_save_game.h"
#include "content/art.h"
#include "content/purchases.h"
#include "content/screen_layout.h"
#include "flows/test_world.h"
#include "platform/in_process_ad_network.h"
#include "platform/rgba_image.h"
#include "units/fighter.h"

namespace {

namespace engine = qor::engine;
namespace gfx = qor::engine::gfx;
using Qor::App::SceneRenderer;
using engine::Vec2;

engine::Color Expected(const engine::Material& m) {
  engine::Color c = m.color;
  if (m.mainTexture) c = {c.r * m.mainTexture->color.r, c.g * m.mainTexture->color.g, c.b * m.mainTexture->color.b, c.a * m.mainTexture->color.a};
  return c;
}

std::vector<std::string> Texts(const gfx::RenderFrame& frame) {
  std::vector<std::string> texts;
  for (const gfx::UiItem& item : frame.ui)
    if (const auto* text = std::get_if<gfx::UiText>(&item)) texts.push_back(text->text);
  return texts;
}

bool HasText(const gfx::RenderFrame& frame, const std::string& text) {
  const auto texts = Texts(frame);
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class SceneRendererTest : public ::testing::Test {
 protected:
  SceneRendererTest() : renderer_(gfx::Renderer::CreateNull()), scene_(*renderer_) {}

  const gfx::RenderFrame& Collect() {
    scene_.Collect(world_.GetScene());
    return scene_.Frame();
  }
  // Starts the battle and lets it run until some unit has died.
  void FightUntilAKill() {
    ASSERT_EQ(world_.Press("StartBattleButton"), engine::PressOutcome::Pressed);
    ASSERT_TRUE(world_.Until([&] { return !DeadUnits().empty(); }, 30)) << "no unit died";
  }
  std::vector<Qor::Fighter*> DeadUnits() {
    std::vector<Qor::Fighter*> units, dead;
    world_.GetScene().FindAllActive(units);
    for (auto* u : units)
      if (u->IsDead()) dead.push_back(u);
    return dead;
  }

  test::TestWorld world_;
  std::unique_ptr<gfx::Renderer> renderer_;
  SceneRenderer scene_;
};

TEST_F(SceneRendererTest, EveryShownPartIsDrawnOnceWithTheMaterialItFollows) {
  FightUntilAKill();
  world_.Advance(0.05);  // mid-battle: flashes, dead bodies and living units side by side
  const gfx::RenderFrame& frame = Collect();
  const auto& sources = scene_.MeshSources();
  ASSERT_EQ(sources.size(), frame.meshes.size());

  std::map<const engine::MeshRenderer*, size_t> drawn;
  for (size_t i = 0; i < sources.size(); ++i)
    if (sources[i]) ++drawn[sources[i]];
  std::vector<engine::MeshRenderer*> live;
  world_.GetScene().FindAllActive(live);
  EXPECT_EQ(drawn.size(), live.size()) << "each shown renderer, and no hidden one";
  for (size_t i = 0; i < sources.size(); ++i) {
    if (!sources[i]) continue;
    EXPECT_TRUE(sources[i]->IsLive());
    EXPECT_EQ(drawn[sources[i]], 1u);
    const engine::MeshRenderer* follows = sources[i]->materialSource.Get();
    const engine::Material* material = follows ? follows->CurrentMaterial() : sources[i]->CurrentMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(frame.meshes[i].tint, Expected(*material)) << "draw " << i;
  }

  // Each unit's limbs show its body's look: blue or red alive, the death material once dead.
  const Qor::Content::Art& art = Qor::Content::Art::Get();
  std::vector<Qor::Fighter*> units;
  world_.GetScene().FindAllActive(units);
  int blue = 0, red = 0, grey = 0;
  for (Qor::Fighter* unit : units) {
    const engine::MeshRenderer* body = unit->bodyRenderer.Get();
    for (size_t i = 0; i < sources.size(); ++i) {
      if (!sources[i] || sources[i]->materialSource.Get() != body) continue;
      const engine::Color tint = frame.meshes[i].tint;
      if (unit->IsDead()) {
        EXPECT_EQ(tint, art.deathMaterial->color);
        ++grey;
      } else if (body->CurrentMaterial()->mainTexture == art.characterTextures[unit->IsEnemy() ? 0 : 2]) {
        (unit->IsEnemy() ? red : blue) += 1;
        EXPECT_GT(unit->IsEnemy() ? tint.r : tint.b, unit->IsEnemy() ? tint.b : tint.r);
      }
    }
  }
  EXPECT_GT(blue, 0);
  EXPECT_GT(grey, 0);
  EXPECT_GE(red + grey, 1);
}

TEST_F(SceneRendererTest, HiddenPanelsAreLeftOutAndShownOnesDrawn) {
  const gfx::RenderFrame& menu = Collect();
  EXPECT_TRUE(HasText(menu, "FIGHT"));
  EXPECT_TRUE(HasText(menu, "Warrior"));
  EXPECT_FALSE(HasText(menu, "VICTORY")) << "the result panels start hidden";
  EXPECT_FALSE(HasText(menu, "DEFEAT"));
  EXPECT_TRUE(HasText(menu, "Level 1"));

  ASSERT_EQ(world_.Press("StartBattleButton"), engine::PressOutcome::Pressed);
  const gfx::RenderFrame& battle = Collect();
  EXPECT_FALSE(HasText(battle, "FIGHT")) << "the menu hides when the battle starts";
  EXPECT_FALSE(HasText(battle, "Warrior"));
  EXPECT_TRUE(HasText(battle, "Level 1")) << "the top bar stays";
}

TEST_F(SceneRendererTest, PressedAndLockedButtonsLookIt) {
  engine::GameObject* warriorCard = world_.GetScene().FindObjectByName("BuyWarrior");
  ASSERT_NE(warriorCard, nullptr);
  const engine::Color card = warriorCard->GetComponent<engine::Image>()->color;
  const auto cardsDrawn = [&](engine::Color color) {
    size_t n = 0;
    for (const gfx::UiItem& item : Collect().ui)
      if (const auto* rect = std::get_if<gfx::UiRect>(&item)) n += rect->color == color;
    return n;
  };
  const auto textColour = [&](const std::string& text) {
    for (const gfx::UiItem& item : Collect().ui)
      if (const auto* t = std::get_if<gfx::UiText>(&item); t && t->text == text) return t->color;
    return engine::Color{};
  };
  const size_t cards = Qor::Content::kPurchases.size();
  ASSERT_EQ(cardsDrawn(card), cards) << "every shop card";
  const engine::Color title = textColour("Archer");

  ASSERT_EQ(world_.Press("BuyWarrior"), engine::PressOutcome::Pressed);
  EXPECT_EQ(cardsDrawn(card), cards - 1) << "the pressed card darkens";
  world_.Advance(0.2);
  EXPECT_EQ(cardsDrawn(card), cards) << "and comes back up";

  world_.GetScene().FindObjectByName("BuyArcher")->GetComponent<engine::Button>()->SetInteractable(false);
  EXPECT_EQ(cardsDrawn(card), cards - 1) << "a locked card is greyed";
  EXPECT_NE(textColour("Archer"), title) << "with everything on it";
}

TEST_F(SceneRendererTest, HitUnitsShowBarsAndKillsBurstIntoCoins) {
  ASSERT_EQ(world_.Press("StartBattleButton"), engine::PressOutcome::Pressed);
  const auto enemyDied = [&] {
    for (auto* u : DeadUnits())
      if (u->IsEnemy()) return true;
    return false;
  };
  ASSERT_TRUE(world_.Until(enemyDied, 30));
  world_.Advance(0.1);  // the burst starts playing in the frame after the kill
  const gfx::RenderFrame& frame = Collect();
  // A shown bar is a back, the lagging fill and the fill of the bar's own colour, all before
  // the screen UI (the first text), so the top bar covers them.
  std::vector<engine::Slider*> bars;
  world_.GetScene().FindAllActive(bars);
  ASSERT_FALSE(bars.empty()) << "some living unit was hit";
  size_t firstText = 0;
  while (firstText < frame.ui.size() && !std::holds_alternative<gfx::UiText>(frame.ui[firstText])) ++firstText;
  EXPECT_GE(firstText, 3 * bars.size());
  size_t fills = 0;
  for (size_t i = 0; i < firstText; ++i)
    if (const auto* rect = std::get_if<gfx::UiRect>(&frame.ui[i]))
      for (engine::Slider* bar : bars) fills += rect->color == bar->fillColor && rect->fill == engine::Clamp01(bar->value);
  EXPECT_GE(fills, bars.size());

  size_t particles = 0;
  for (const engine::MeshRenderer* source : scene_.MeshSources()) particles += source == nullptr;
  EXPECT_GT(particles, 0u) << "coins burst where the enemy fell";
}

TEST_F(SceneRendererTest, AnAdOverlayAndTheBannerCoverEverything) {
  engine::InProcessAdNetwork* ads = engine::InProcessAds();
  ASSERT_NE(ads, nullptr);
  ads->Initialise("app", "key");
  EXPECT_FALSE(HasText(Collect(), "Ad")) << "no banner until one is shown";
  ads->LoadBanner("banner", {});
  ads->RegisterAutoLoad(engine::AdFormat::Interstitial, {"placement"});
  ASSERT_TRUE(world_.Until([&] { return ads->GetStats().bannerLoaded && ads->IsReady(engine::AdFormat::Interstitial, "placement"); }, 10));
  ads->ShowBanner("banner", engine::BannerPosition::Bottom);
  ads->Show(engine::AdFormat::Interstitial, "placement");
  const gfx::RenderFrame& frame = Collect();
  const auto texts = Texts(frame);
  const auto at = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) - texts.begin(); };
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts.back(), "Close") << "the overlay's button is drawn last";
  EXPECT_LT(at("FIGHT"), at("Ad")) << "the banner covers the menu";
  EXPECT_LT(at("Ad"), at("Close")) << "and the overlay covers the banner";
  ads->Close();
  ads->HideBanner("banner");
  world_.Advance(0.05);
  EXPECT_FALSE(HasText(Collect(), "Close"));
  EXPECT_FALSE(HasText(Collect(), "Ad"));
}

TEST_F(SceneRendererTest, MeshesOfPastScenesAreReleased) {
  for (int i = 0; i < 200; ++i) Collect();
  const size_t settled = scene_.UploadedMeshes();
  for (int reload = 0; reload < 3; ++reload) {
    world_.Restart();
    for (int i = 0; i < 200; ++i) Collect();
    EXPECT_EQ(scene_.UploadedMeshes(), settled) << "reload " << reload;
  }
}

// Wherever the camera looks, the ground does not end inside the view: every ray through the
// picture that meets the ground plane nearer than where the haze is total meets ground there,
// and the haze ends in the sky's own horizon colour, so the far edge melts into the sky. Looked
// at in the menu, in the first battle and with the camera on the final stage.
TEST_F(SceneRendererTest, TheGroundNeverEndsInViewBeforeTheHazeHidesIt) {
  struct Box {
    float minX, maxX, minZ, maxZ;
  };
  auto check = [&](const char* moment) {
    SCOPED_TRACE(moment);
    const gfx::RenderFrame& frame = Collect();
    EXPECT_EQ(frame.lighting.fog, frame.lighting.skyHorizon) << "the haze thickens to the horizon's colour";
    EXPECT_EQ(frame.lighting.fog.a, 1.0f) << "and hides what lies past its end";
    std::vector<Box> grounds;
    const auto& sources = scene_.MeshSources();
    for (size_t i = 0; i < sources.size(); ++i) {
      if (!sources[i] || sources[i]->Object().Name() != "Ground") continue;
      Box box{1e9f, -1e9f, 1e9f, -1e9f};
      for (const gfx::MeshVertex& v : sources[i]->mesh->data->vertices) {
        if (v.position.y < -0.01f) continue;  // the top faces are what the eye meets
        const engine::Vec3 w = frame.meshes[i].model.TransformPoint(v.position);
        box = {std::min(box.minX, w.x), std::max(box.maxX, w.x), std::min(box.minZ, w.z), std::max(box.maxZ, w.z)};
      }
      grounds.push_back(box);
    }
    ASSERT_FALSE(grounds.empty());
    const gfx::CameraView& cam = frame.camera;
    const engine::Vec3 forward = cam.rotation.Rotate({0, 0, 1}), right = cam.rotation.Rotate({1, 0, 0}),
                       up = cam.rotation.Rotate({0, 1, 0});
    const float tanY = std::tan(cam.fovYDegrees * engine::kDegToRad / 2), tanX = tanY * engine::kCanvasWidth / engine::kCanvasHeight;
    int onGround = 0;
    for (float u = -1; u <= 1.001f; u += 0.05f)
      for (float v = -1; v <= 1.001f; v += 0.05f) {
        const engine::Vec3 ray = forward + right * (u * tanX) + up * (v * tanY);  // one unit of view depth
        if (ray.y >= 0) continue;                                              // the sky
        const float depth = -cam.position.y / ray.y;
        if (depth >= frame.lighting.fogEnd) continue;  // all haze
        const engine::Vec3 at = cam.position + ray * depth;
        const bool covered = std::any_of(grounds.begin(), grounds.end(), [&](const Box& b) {
          return at.x >= b.minX && at.x <= b.maxX && at.z >= b.minZ && at.z <= b.maxZ;
        });
        EXPECT_TRUE(covered) << "the sky shows through at x " << at.x << " z " << at.z << ", " << depth << " m away";
        onGround += covered;
      }
    EXPECT_GT(onGround, 100) << "most of the view is ground";
  };
  world_.Advance(0.2);
  check("the menu");
  ASSERT_EQ(world_.Press("StartBattleButton"), engine::PressOutcome::Pressed);
  world_.Advance(3);
  check("the first battle");
  ASSERT_TRUE(world_.Until([&] { return world_.Shown(Qor::Content::Screens::kMenu); }, 120)) << "the first stage is not cleared";
  ASSERT_EQ(world_.Press("StartBattleButton"), engine::PressOutcome::Pressed);
  world_.Advance(3);
  check("the final stage");
}

TEST(SceneRendererNotice, ProgressNotSavedShowsWhileTheSaveRefusesCommits) {
  test::FailingSaveGame failing;
  Qor::Game& game = *failing.Game();
  const auto renderer = gfx::Renderer::CreateNull();
  SceneRenderer scene(*renderer);
  const auto shown = [&] {
    scene.Collect(game.GetScene());
    return HasText(scene.Frame(), Qor::App::kProgressNotSavedNotice);
  };
  EXPECT_FALSE(shown());
  failing.Disk().FailWrites(SQLITE_FULL);
  game.GetEngine().GetInput().PressKey(engine::Key::E);
  game.Frame();
  EXPECT_TRUE(shown());
  game.Advance(0.5);
  EXPECT_TRUE(shown()) << "shown for as long as the commits fail";
  failing.Disk().Heal();
  failing.WaitOutRetry();
  game.Frame();
  EXPECT_FALSE(shown());
}

// Drawn for real where a GL context can be made, at half the canvas so software GL stays quick.
class SceneRendererGlTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 270, kHeight = 480;

  using Pixel = qor::test::Pixel;
  using Image = qor::test::RgbaImage;

  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    gfx::RendererResult created = gfx::Renderer::CreateOffscreen(kWidth, kHeight, gfx::RendererOptions{0});
    if (!created.renderer) GTEST_SKIP() << created.error;
    renderer_ = std::move(created.renderer);
    scene_ = std::make_unique<SceneRenderer>(*renderer_);
  }

  // Draws `frame` as it is, or the scene's own frame, and reads it back.
  Image Draw(const gfx::RenderFrame& frame) {
    renderer_->Draw(frame);
    Image image;
    EXPECT_TRUE(renderer_->ReadPixels(image.rgba, image.width, image.height));
    EXPECT_EQ(image.width, kWidth);
    EXPECT_EQ(image.height, kHeight);
    return image;
  }
  Image DrawScene() {
    scene_->Collect(world_.GetScene());
    return Draw(scene_->Frame());
  }
  // Image px of a canvas point (the canvas fills the image, which has its aspect).
  Vec2 ToImage(Vec2 canvas) const {
    const gfx::CanvasViewport v = renderer_->Viewport();
    return {static_cast<float>(v.x) + canvas.x * v.scale, static_cast<float>(v.y) + canvas.y * v.scale};
  }

  test::TestWorld world_;
  std::unique_ptr<gfx::Renderer> renderer_;
  std::unique_ptr<SceneRenderer> scene_;
};

TEST_F(SceneRendererGlTest, ABattleFrameShowsBothArmiesOnTheLitField) {
  ASSERT_EQ(world_.Press("StartBattleButton"), engine::PressOutcome::Pressed);
  world_.Advance(0.5);
  const Image image = DrawScene();
  std::set<int> colours;
  int blue = 0, red = 0, green = 0;
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    const int r = image.rgba[i], g = image.rgba[i + 1], b = image.rgba[i + 2];
    colours.insert(r << 16 | g << 8 | b);
    blue += b > r + 60 && b > g + 20;
    red += r > g + 60 && r > b + 60;
    green += g > r + 30 && g > b + 30;
  }
  EXPECT_GT(colours.size(), 500u) << "a lit field, sky, units and text give many shades, not one colour";
  EXPECT_GT(blue, 300) << "the player's army";
  EXPECT_GT(red, 30) << "the enemies";
  EXPECT_GT(green, kWidth * kHeight / 3) << "the meadow";
}

// Each living unit shows where it stands: at its body's place on screen (through the main
// camera) the frame differs from the same frame drawn without the units, and has its side's tint.
TEST_F(SceneRendererGlTest, UnitsAreDrawnWhereTheyStandInTheirSidesColour) {
  ASSERT_EQ(world_.Press("StartBattleButton"), engine::PressOutcome::Pressed);
  world_.Advance(0.5);
  const Image withUnits = DrawScene();
  const gfx::RenderFrame& frame = scene_->Frame();

  std::vector<Qor::Fighter*> units;
  world_.GetScene().FindAllActive(units);
  // Every part of a unit goes: its body and what it carries (a neighbour's shield may stand in
  // front of a body).
  std::set<const engine::Transform*> roots;
  for (Qor::Fighter* unit : units) roots.insert(&unit->GetTransform());
  const auto unitPart = [&](const engine::MeshRenderer* source) {
    for (const engine::Transform* t = source ? &source->GetTransform() : nullptr; t; t = t->Parent())
      if (roots.count(t)) return true;
    return false;
  };
  gfx::RenderFrame withoutUnits = frame;
  withoutUnits.meshes.clear();
  const auto& sources = scene_->MeshSources();
  for (size_t i = 0; i < sources.size(); ++i)
    if (!unitPart(sources[i])) withoutUnits.meshes.push_back(frame.meshes[i]);
  ASSERT_LT(withoutUnits.meshes.size(), frame.meshes.size());
  const Image ground = Draw(withoutUnits);

  // Screen UI (the top bar, a health bar) may lie over a unit; those units are not looked at.
  const auto underUi = [&](Vec2 canvas) {
    return std::any_of(frame.ui.begin(), frame.ui.end(), [&](const gfx::UiItem& item) {
      const auto* rect = std::get_if<gfx::UiRect>(&item);
      return rect && canvas.x >= rect->position.x && canvas.x < rect->position.x + rect->size.x &&
             canvas.y >= rect->position.y && canvas.y < rect->position.y + rect->size.y;
    });
  };
  const Qor::App::CanvasProjection projection = Qor::App::CanvasProjection::Of(frame.camera);
  constexpr int kReach = 2;  // image px around the body's centre: limbs swing across it
  constexpr float kTorsoMiddle = 1.08f;  // metres: the torso's box stands above its origin, which is at the feet
  int checked[2] = {}, shown[2] = {}, tinted[2] = {};
  for (Qor::Fighter* unit : units) {
    Vec2 canvas;
    if (unit->IsDead() || !projection.ToCanvas(unit->bodyRenderer->GetTransform().Position() + engine::Vec3{0, kTorsoMiddle, 0}, canvas) || underUi(canvas)) continue;
    const Vec2 px = ToImage(canvas);
    const int cx = static_cast<int>(px.x), cy = static_cast<int>(px.y);
    if (cx < kReach || cy < kReach || cx >= kWidth - kReach || cy >= kHeight - kReach) continue;
    const int side = unit->IsEnemy() ? 1 : 0;
    ++checked[side];
    bool differs = false, sideTint = false;
    for (int y = cy - kReach; y <= cy + kReach; ++y)
      for (int x = cx - kReach; x <= cx + kReach; ++x) {
        const Pixel drawn = withUnits.At(x, y);
        if (drawn.DistanceTo(ground.At(x, y)) <= 60) continue;
        differs = true;
        sideTint |= unit->IsEnemy() ? drawn.r > drawn.b + 30 && drawn.r > drawn.g + 30 : drawn.b > drawn.r + 30 && drawn.b > drawn.g + 30;
      }
    shown[side] += differs;
    tinted[side] += sideTint;
  }
  for (int side : {0, 1}) {
    SCOPED_TRACE(side == 0 ? "the player's army" : "the enemies");
    ASSERT_GE(checked[side], 2) << "units of both sides are in view";
    EXPECT_EQ(shown[side], checked[side]);
    EXPECT_EQ(tinted[side], checked[side]);
  }
}

// Text shows inside a label's box: the level label's box gains text-coloured pixels that the
// same frame without that text does not have, and nothing outside the box changes.
TEST_F(SceneRendererGlTest, ALabelsTextIsDrawnInItsBox) {
  const Image withText = DrawScene();
  gfx::RenderFrame withoutText = scene_->Frame();
  const auto label = std::find_if(withoutText.ui.begin(), withoutText.ui.end(), [](const gfx::UiItem& item) {
    const auto* text = std::get_if<gfx::UiText>(&item);
    return text && text->text == "Level 1";
  });
  ASSERT_NE(label, withoutText.ui.end());
  const gfx::UiText text = std::get<gfx::UiText>(*label);
  ASSERT_GT(text.boxSize.x, 0) << "a label draws in its box";
  withoutText.ui.erase(label);
  const Image plain = Draw(withoutText);

  const Vec2 topLeft = ToImage(text.position), bottomRight = ToImage(text.position + text.boxSize);
  const Pixel ink{static_cast<int>(text.color.r * 255), static_cast<int>(text.color.g * 255), static_cast<int>(text.color.b * 255)};
  int inkInside = 0, inkBefore = 0, changedOutside = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const bool inside = x >= topLeft.x - 2 && x < bottomRight.x + 2 && y >= topLeft.y - 2 && y < bottomRight.y + 2;
      if (!inside) {
        changedOutside += withText.At(x, y).DistanceTo(plain.At(x, y)) > 30;
        continue;
      }
      inkInside += withText.At(x, y).DistanceTo(ink) < 40;
      inkBefore += plain.At(x, y).DistanceTo(ink) < 40;
    }
  EXPECT_GT(inkInside, inkBefore + 40) << "the glyphs in the text's colour";
  EXPECT_EQ(changedOutside, 0);
}

}  // namespace
