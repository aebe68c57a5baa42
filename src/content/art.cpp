#include "content/art.h"

#include <fmt/format.h>

#include <map>
#include <mutex>

#include "content/stage_templates.h"
#include "platform/mesh_builder.h"
#include "platform/mesh_data.h"

namespace Qor::Content {

namespace engine = qor::engine;
namespace gfx = qor::engine::gfx;
using engine::Color;
using engine::MeshRef;
using engine::Quat;
using engine::Vec3;

namespace {

// Unit parts are modelled in light neutral tones: the body's material colour tints them, so one
// model serves both sides, the hit flash and the death look.
const Color kSkin = Color::Rgb(236, 200, 170);
const Color kCloth = Color::Rgb(240, 240, 240);
const Color kDark = Color::Rgb(70, 64, 60);
const Color kSteel = Color::Rgb(196, 204, 214);
const Color kWood = Color::Rgb(134, 92, 56);
const Color kGold = Color::Rgb(250, 204, 64);

MeshRef Finish(std::string name, gfx::MeshData data) {
  return std::make_shared<const engine::Mesh>(engine::Mesh{std::move(name), std::make_shared<const gfx::MeshData>(std::move(data))});
}

template <class Build>
MeshRef Make(std::string name, Build build) {
  gfx::MeshData data;
  build(data);
  return Finish(std::move(name), std::move(data));
}

// Limbs hang from their joint (the part's origin), so the poser swings them about it.
MeshRef Arm() {
  return Make("arm", [](gfx::MeshData& m) {
    gfx::AddBox(m, {0, -0.28f, 0}, {0.16f, 0.56f, 0.16f}, kCloth);
    gfx::AddBox(m, {0, -0.6f, 0}, {0.14f, 0.12f, 0.14f}, kSkin);
  });
}

MeshRef Leg() {
  return Make("leg", [](gfx::MeshData& m) {
    gfx::AddBox(m, {0, -0.36f, 0}, {0.18f, 0.72f, 0.2f}, kCloth);
    gfx::AddBox(m, {0, -0.74f, 0.04f}, {0.2f, 0.08f, 0.28f}, kDark);
  });
}

MeshRef Torso(bool boss) {
  return Make(boss ? "boss-torso" : "torso", [boss](gfx::MeshData& m) {
    const float w = boss ? 0.66f : 0.5f;
    gfx::AddBox(m, {0, 1.08f, 0}, {w, 0.6f, 0.3f}, kCloth);
    gfx::AddBox(m, {0, 0.8f, 0}, {w * 0.9f, 0.1f, 0.32f}, kDark);  // belt
    if (boss) {
      gfx::AddBox(m, {-0.38f, 1.36f, 0}, {0.24f, 0.14f, 0.34f}, kGold);  // pauldrons
      gfx::AddBox(m, {0.38f, 1.36f, 0}, {0.24f, 0.14f, 0.34f}, kGold);
      gfx::AddBox(m, {0, 1.0f, -0.2f}, {0.6f, 0.9f, 0.04f}, kDark);  // cape
    }
  });
}

MeshRef Head(bool boss) {
  return Make(boss ? "boss-head" : "head", [boss](gfx::MeshData& m) {
    gfx::AddBox(m, {0, 0.16f, 0}, {0.3f, 0.32f, 0.3f}, kSkin);
    gfx::AddBox(m, {-0.07f, 0.2f, 0.151f}, {0.05f, 0.05f, 0.01f}, kDark);  // eyes
    gfx::AddBox(m, {0.07f, 0.2f, 0.151f}, {0.05f, 0.05f, 0.01f}, kDark);
    if (boss) gfx::AddBox(m, {0, 0.05f, 0.14f}, {0.26f, 0.14f, 0.06f}, kDark);  // beard
  });
}

// Weapons point forward-down from the hand; each equipment level is longer and brighter.
MeshRef Weapon(int level) {
  return Make(fmt::format("weapon-{}", level), [level](gfx::MeshData& m) {
    const float length = 0.45f + 0.08f * level;
    const Color blade = level >= 4 ? kGold : kSteel;
    gfx::AddBox(m, {0, 0, 0}, {0.06f, 0.2f, 0.06f}, kWood);
    gfx::AddBox(m, {0, 0, 0.06f}, {0.22f, 0.04f, 0.06f}, level >= 2 ? kGold : kDark);
    gfx::AddBox(m, {0, 0, 0.08f + length / 2}, {0.07f + 0.01f * level, 0.03f, length}, blade);
  });
}

MeshRef Shield() {
  return Make("shield", [](gfx::MeshData& m) {
    gfx::AddCylinder(m, {0, 0, 0}, 0.26f, 0.05f, kWood, 8, Quat::EulerDegrees(0, 0, 90));
    gfx::AddCylinder(m, {0.05f, 0, 0}, 0.08f, 0.03f, kSteel, 6, Quat::EulerDegrees(0, 0, 90));
  });
}

MeshRef Helm() {
  return Make("helm", [](gfx::MeshData& m) {
    gfx::AddBox(m, {0, 0.3f, 0}, {0.34f, 0.1f, 0.34f}, kSteel);
    gfx::AddCone(m, {0, 0.35f, 0}, 0.17f, 0.16f, kSteel, 6);
  });
}

MeshRef Bow() {
  return Make("bow", [](gfx::MeshData& m) {
    gfx::AddBox(m, {0, 0, 0.05f}, {0.05f, 0.3f, 0.05f}, kWood);
    gfx::AddBox(m, {0, 0.27f, 0}, {0.05f, 0.3f, 0.05f}, kWood, Quat::EulerDegrees(-25, 0, 0));
    gfx::AddBox(m, {0, -0.27f, 0}, {0.05f, 0.3f, 0.05f}, kWood, Quat::EulerDegrees(25, 0, 0));
    gfx::AddBox(m, {0, 0, -0.08f}, {0.01f, 0.8f, 0.01f}, kCloth);
  });
}

MeshRef Arrow() {
  return Make("arrow", [](gfx::MeshData& m) {
    gfx::AddBox(m, {0, 0, 0}, {0.03f, 0.03f, 0.7f}, kWood);
    gfx::AddCone(m, {0, 0, 0.35f}, 0.05f, 0.12f, kSteel, 4, Quat::EulerDegrees(90, 0, 0));
  });
}

MeshRef Crown() {
  return Make("crown", [](gfx::MeshData& m) {
    gfx::AddCylinder(m, {0, 0, 0}, 0.17f, 0.08f, kGold, 8);
    for (int i = 0; i < 5; ++i) {
      const float a = i * 6.2831853f / 5;
      gfx::AddCone(m, {0.14f * std::cos(a), 0.08f, 0.14f * std::sin(a)}, 0.04f, 0.1f, kGold, 4);
    }
  });
}

MeshRef Coin() {
  return Make("coin", [](gfx::MeshData& m) {
    gfx::AddCylinder(m, {0, 0, -0.03f}, 0.2f, 0.06f, kGold, 10, Quat::EulerDegrees(90, 0, 0));
    gfx::AddCylinder(m, {0, 0, -0.035f}, 0.12f, 0.07f, Color::Rgb(255, 232, 120), 8, Quat::EulerDegrees(90, 0, 0));
  });
}

engine::TextureRef Tint(const char* name, Color color) {
  return std::make_shared<const engine::Texture>(engine::Texture{name, color, 0, 0, {}});
}

Color Shade(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// The props a look may place, by the name its data gives.
struct PropModel {
  std::string_view kind;
  void (*build)(gfx::MeshData& m);
};
constexpr PropModel kPropModels[] = {
    {"tree",
     [](gfx::MeshData& m) {
       gfx::AddCylinder(m, {0, 0, 0}, 0.18f, 1.0f, kWood, 6);
       gfx::AddEllipsoid(m, {0, 1.7f, 0}, {0.95f, 1.0f, 0.95f}, Color::Rgb(72, 150, 62), 7, 4);
     }},
    {"pine",
     [](gfx::MeshData& m) {
       gfx::AddCylinder(m, {0, 0, 0}, 0.16f, 0.6f, kWood, 6);
       gfx::AddCone(m, {0, 0.5f, 0}, 0.95f, 1.4f, Color::Rgb(48, 112, 80), 7);
       gfx::AddCone(m, {0, 1.3f, 0}, 0.7f, 1.2f, Color::Rgb(230, 240, 246), 7);
     }},
    {"rock", [](gfx::MeshData& m) { gfx::AddEllipsoid(m, {0, 0.3f, 0}, {0.8f, 0.5f, 0.65f}, Color::Rgb(140, 136, 130), 6, 3); }},
    {"bush", [](gfx::MeshData& m) { gfx::AddEllipsoid(m, {0, 0.35f, 0}, {0.6f, 0.45f, 0.6f}, Color::Rgb(90, 168, 70), 6, 3); }},
    {"cactus",
     [](gfx::MeshData& m) {
       const Color green = Color::Rgb(84, 150, 82);
       gfx::AddCylinder(m, {0, 0, 0}, 0.22f, 1.8f, green, 6);
       gfx::AddCylinder(m, {0.22f, 0.8f, 0}, 0.12f, 0.6f, green, 6);
       gfx::AddCylinder(m, {-0.22f, 1.0f, 0}, 0.12f, 0.5f, green, 6);
     }},
    {"banner",
     [](gfx::MeshData& m) {
       gfx::AddCylinder(m, {0, 0, 0}, 0.06f, 2.6f, kWood, 6);
       gfx::AddBox(m, {0.35f, 2.1f, 0}, {0.7f, 0.8f, 0.03f}, Color::Rgb(200, 60, 52));
     }},
};

const PropModel* FindProp(std::string_view kind) {
  for (const PropModel& model : kPropModels)
    if (model.kind == kind) return &model;
  return nullptr;
}

gfx::MeshData PropMesh(const std::string& kind) {
  gfx::MeshData m;
  // The catalogue refuses a kind without a model, so every prop placed has one.
  if (const PropModel* model = FindProp(kind)) model->build(m);
  return m;
}

// Low tufts of grass (or drifts and pebbles, in the ground's own tones) and a few flowers, scattered
// the same way on every stage of a look so stages join without a seam in the pattern.
void AddFieldDetail(gfx::MeshData& m, const StageLook& look) {
  constexpr int kTufts = 110, kFlowers = 30;
  uint32_t state = 0x9E3779B9u;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state % 10000) / 10000.0f;
  };
  auto spot = [&] {
    return Vec3{(next() - 0.5f) * (kStageWidth - 1), 0, (next() - 0.5f) * (kStageLength - 1)};
  };
  for (int i = 0; i < kTufts; ++i) {
    const Vec3 at = spot();
    const float size = 0.16f + 0.14f * next();
    const Color c = Shade(look.ground, 1.04f + 0.08f * next());
    gfx::AddEllipsoid(m, at, {size, size * 0.55f, size * 0.8f}, c, 5, 2, Quat::EulerDegrees(0, next() * 360, 0));
  }
  const Color petals[] = {Color::Rgb(255, 250, 240), Color::Rgb(255, 214, 72), Color::Rgb(240, 120, 150)};
  for (int i = 0; i < kFlowers; ++i) {
    const Vec3 at = spot();
    gfx::AddBox(m, at + Vec3{0, 0.1f, 0}, {0.03f, 0.2f, 0.03f}, Shade(look.ground, 0.7f));
    gfx::AddBox(m, at + Vec3{0, 0.22f, 0}, {0.14f, 0.06f, 0.14f}, petals[i % 3], Quat::EulerDegrees(0, next() * 90, 0));
  }
}

}  // namespace

Art::Art() {
  units.torso = Torso(false);
  units.bossTorso = Torso(true);
  units.head = Head(false);
  units.bossHead = Head(true);
  units.arm = Arm();
  units.leg = Leg();
  for (size_t i = 0; i < units.weapons.size(); ++i) units.weapons[i] = Weapon(static_cast<int>(i));
  units.shield = Shield();
  units.helm = Helm();
  units.carried = {{"bow", Bow()}};
  units.arrow = Arrow();
  units.crown = Crown();
  coin = Coin();

  // A hit warms an enemy toward a bright orange and cools one of ours toward a pale blue, so the
  // flash (the renderer fades it toward white over the same 0.15 s) still tells the sides apart.
  characterTextures = {Tint("enemy", Color::Rgb(214, 74, 62)), Tint("enemy-hit", Color::Rgb(255, 186, 120)),
                       Tint("player", Color::Rgb(64, 120, 232)), Tint("player-hit", Color::Rgb(176, 214, 255))};
  unitMaterial = std::make_shared<engine::Material>(engine::Material{"unit", Color{1, 1, 1, 1}, characterTextures[2]});
  deathMaterial = std::make_shared<engine::Material>(engine::Material{"death", Color::Rgb(90, 90, 96), nullptr});
  plainMaterial = std::make_shared<engine::Material>(engine::Material{"plain", Color{1, 1, 1, 1}, nullptr});
}

const Art& Art::Get() {
  static const Art art;
  return art;
}

MeshRef Art::Cached(const std::string& key, const std::function<gfx::MeshData()>& build) const {
  std::lock_guard lock(cacheGuard_);
  auto [it, fresh] = meshCache_.try_emplace(key);
  if (fresh) it->second = Finish(key, build());
  return it->second;
}

MeshRef Art::Ground(const StageLook& look, bool final) const {
  return Cached("ground-" + look.name + (final ? "-final" : ""), [&] {
    // The walkable field, a darker border beyond the edges, and checker patches for a sense of
    // speed as the camera follows. The border runs on far past the view's sides, and the final
    // stage's on past the row's end, so the ground never ends against the sky: it fades into the
    // haze of the horizon instead.
    constexpr float kBorder = 90;  // metres beyond each side, and beyond the final stage's end
    gfx::MeshData m;
    gfx::AddQuad(m, {0, 0, 0}, {kStageWidth, kStageLength}, look.ground);
    gfx::AddBox(m, {-kStageWidth / 2 - kBorder / 2, -0.25f, 0}, {kBorder, 0.5f, kStageLength}, look.edge);
    gfx::AddBox(m, {kStageWidth / 2 + kBorder / 2, -0.25f, 0}, {kBorder, 0.5f, kStageLength}, look.edge);
    if (final) gfx::AddQuad(m, {0, 0, (kStageLength + kBorder) / 2}, {kStageWidth + 2 * kBorder, kBorder}, look.edge);
    for (int i = -3; i <= 3; ++i)
      for (int j = -1; j <= 1; ++j)
        if ((i + j) % 2 == 0) gfx::AddQuad(m, {i * 5.0f, 0.01f, j * 6.5f}, {2.6f, 2.6f}, Shade(look.ground, 0.94f));
    if (final) gfx::AddQuad(m, {0, 0.02f, kBossPoint.z}, {6, 6}, Shade(look.edge, 1.1f));
    AddFieldDetail(m, look);
    return m;
  });
}

// Obstacles of one look and size share a mesh, so reloading a level uploads nothing new.
MeshRef Art::Obstacle(const StageLook& look, const ObstaclePlacement& placement) const {
  return Cached(fmt::format("obstacle-{}-{}x{}x{}", look.name, placement.w, placement.h, placement.d), [&] {
    gfx::MeshData m;
    gfx::AddBox(m, {0, placement.h / 2, 0}, {placement.w, placement.h, placement.d}, look.obstacle);
    gfx::AddBox(m, {0, placement.h + 0.05f, 0}, {placement.w * 0.9f, 0.1f, placement.d * 0.9f}, Shade(look.obstacle, 1.12f));
    return m;
  });
}

bool Art::IsPropKind(std::string_view kind) { return FindProp(kind) != nullptr; }

std::string Art::PropKinds() {
  std::string names;
  for (const PropModel& model : kPropModels) names += (names.empty() ? "" : ", ") + std::string(model.kind);
  return names;
}

MeshRef Art::Prop(const std::string& kind) const {
  return Cached("prop-" + kind, [&] { return PropMesh(kind); });
}

}  // namespace Qor::Content
