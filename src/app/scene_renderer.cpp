#include "app/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "content/art.h"
#include "content/content_names.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/in_process_ad_network.h"
#include "platform/particle_effect.h"
#include "platform/ui.h"
#include "screens/result_screen.h"
#include "units/fighter.h"

namespace Qor::App {

namespace engine = qor::engine;
namespace gfx = qor::engine::gfx;
using engine::Color;
using engine::Mat4;
using engine::Quat;
using engine::Vec3;

namespace {

constexpr int kSweepEveryFrames = 120;  // how often meshes no one holds any more are released
constexpr float kArrowLift = 1.1f;     // metres above a target's feet where arrows land
constexpr float kArrowArc = 0.12f;     // arc height per metre of flight
constexpr float kIntroOvershoot = 1.70158f;  // how far an entrance grows past its size before settling

// Afternoon sun from behind the camera's left: tops bright, the faces toward the camera lit,
// the far sides in a cool shade, and a haze that gives the long row of stages its depth. The
// haze thickens to the sky's own horizon colour before the ground's border ends, so the far
// edge of the ground melts into the sky rather than drawing a line against it.
gfx::Lighting FieldLighting() {
  gfx::Lighting l;
  l.lightDirection = Vec3{0.5f, -0.75f, 0.3f};
  l.light = Color::Rgb(204, 188, 158);
  l.ambient = Color::Rgb(106, 116, 148);
  l.fog = l.skyHorizon;
  l.fogStart = 30;
  l.fogEnd = 120;
  return l;
}

Color Multiplied(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

Mat4 LocalMatrix(const engine::Transform& t) { return Mat4::Trs(t.LocalPosition(), t.LocalRotation(), t.LocalScale()); }

// Rises past 1 a little and settles back, so an entrance lands with a small bounce.
float OvershootEase(float p) {
  const float q = p - 1;
  return 1 + (kIntroOvershoot + 1) * q * q * q + kIntroOvershoot * q * q;
}

// The coin counter coins fly to: the result screen's money label, wherever the layout puts it.
const engine::GameObject* CoinCounter(const engine::Scene& scene) {
  const ResultScreen* screen = scene.FindActive<ResultScreen>();
  const engine::Label* label = screen ? screen->moneyLabel.Get() : nullptr;
  return label && label->IsLive() ? &label->Object() : nullptr;
}

}  // namespace

SceneRenderer::SceneRenderer(gfx::Renderer& renderer) : renderer_(renderer), ui_(renderer) {
  frame_.meshes.reserve(2048);
  frame_.shadows.reserve(512);
  frame_.ui.reserve(512);
  meshSources_.reserve(2048);
}

SceneRenderer::~SceneRenderer() {
  for (auto& [key, entry] : meshes_) renderer_.ReleaseMesh(entry.handle);
  for (auto& [key, entry] : textures_) renderer_.ReleaseTexture(entry.handle);
}

gfx::MeshHandle SceneRenderer::MeshFor(const std::shared_ptr<const engine::Mesh>& mesh) {
  if (!mesh || !mesh->data) return {};
  auto it = meshes_.find(mesh.get());
  if (it != meshes_.end()) {
    if (it->second.source.lock() == mesh) return it->second.handle;
    // The address was reused by a new mesh after the old one died.
    renderer_.ReleaseMesh(it->second.handle);
    meshes_.erase(it);
  }
  const gfx::MeshHandle handle = renderer_.UploadMesh(*mesh->data);
  meshes_.emplace(mesh.get(), Uploaded<engine::Mesh, gfx::MeshHandle>{mesh, handle});
  return handle;
}

gfx::TextureHandle SceneRenderer::TextureFor(const std::shared_ptr<const engine::Texture>& texture) {
  // A texture without pixels is only a tint.
  if (!texture || texture->rgba.empty()) return {};
  auto it = textures_.find(texture.get());
  if (it != textures_.end()) {
    if (it->second.source.lock() == texture) return it->second.handle;
    renderer_.ReleaseTexture(it->second.handle);
    textures_.erase(it);
  }
  const gfx::TextureHandle handle = renderer_.UploadTexture(texture->width, texture->height, texture->rgba);
  textures_.emplace(texture.get(), Uploaded<engine::Texture, gfx::TextureHandle>{texture, handle});
  return handle;
}

void SceneRenderer::ReleaseUnused() {
  std::erase_if(meshes_, [this](auto& entry) {
    if (!entry.second.source.expired()) return false;
    renderer_.ReleaseMesh(entry.second.handle);
    return true;
  });
  std::erase_if(textures_, [this](auto& entry) {
    if (!entry.second.source.expired()) return false;
    renderer_.ReleaseTexture(entry.second.handle);
    return true;
  });
}

void SceneRenderer::SetCamera(engine::Scene& scene) {
  gfx::CameraView& view = frame_.camera;
  if (const engine::Camera* camera = engine::Camera::Main(scene)) {
    const engine::Transform& t = camera->GetTransform();
    view.position = t.Position();
    view.rotation = t.Rotation();
    view.fovYDegrees = camera->fovYDegrees;
    view.nearZ = camera->nearZ;
    view.farZ = camera->farZ;
  }
  ui_.SetProjection(CanvasProjection::Of(view));
}

void SceneRenderer::Collect(engine::Scene& scene) {
  scene.RunBeforeDraw();
  frame_.Clear();
  frame_.lighting = FieldLighting();
  meshSources_.clear();
  worldUi_.clear();
  overlayUi_.clear();
  SetCamera(scene);
  const double now = scene.GetEngine().GetTime().time;
  effects_.Begin(CanvasProjection::Of(frame_.camera), CoinCounter(scene), now);
  counterBegin_ = counterEnd_ = 0;
  std::vector<gfx::UiItem>& screenUi = frame_.ui;
  for (const auto& object : scene.Objects()) {
    if (object->GetTransform().Parent() == nullptr) Walk(*object, Mat4{}, WalkState{}, now);
  }
  effects_.End(screenUi, counterBegin_, counterEnd_);
  // Bars over the units sit under the screen UI; the banner and an ad cover everything.
  screenUi.insert(screenUi.begin(), worldUi_.begin(), worldUi_.end());
  if (const engine::InProcessAdNetwork* ads = engine::InProcessAds(); ads && ads->GetStats().bannerVisible) ui_.Banner(screenUi);
  // While the save refuses the game's values the player is told, until a commit gets through.
  if (const auto& save = scene.GetEngine().SaveShared(); save && !save->LastError().empty())
    ui_.Notice(kProgressNotSavedNotice, screenUi);
  screenUi.insert(screenUi.end(), overlayUi_.begin(), overlayUi_.end());
  if (++framesSinceSweep_ >= kSweepEveryFrames) {
    framesSinceSweep_ = 0;
    ReleaseUnused();
  }
}

void SceneRenderer::Render(engine::Scene& scene, std::span<const gfx::UiItem> onTop) {
  Collect(scene);
  frame_.ui.insert(frame_.ui.end(), onTop.begin(), onTop.end());
  renderer_.Draw(frame_);
}

void SceneRenderer::Walk(const engine::GameObject& object, const Mat4& parent, WalkState state, double now) {
  if (object.IsDestroyed() || !object.ActiveSelf()) return;
  Mat4 world = parent * LocalMatrix(object.GetTransform());
  const engine::UiRect* rect = nullptr;
  const engine::UiIntro* intro = nullptr;
  for (const auto& component : object.Components()) {
    if (!component->IsLive()) continue;
    // Entrances and fighters are never derived from: an exact type test finds them without
    // adding a cast through the class hierarchy for every other component of the scene.
    const engine::Component* part = component.get();
    const std::type_info& type = typeid(*part);
    if (type == typeid(engine::UiIntro)) {
      intro = static_cast<const engine::UiIntro*>(component.get());
    } else if (type == typeid(Fighter)) {
      // The flash covers every mesh of the unit: its body parts hang below its own object.
      const auto* unit = static_cast<const Fighter*>(component.get());
      state.flash = effects_.AddHit({world.At(0, 3), world.At(1, 3), world.At(2, 3)}, unit->LastHitTime(), worldUi_);
    } else if (const auto* mesh = dynamic_cast<const engine::MeshRenderer*>(component.get())) {
      AddMesh(*mesh, world, state.flash);
    } else if (const auto* effect = dynamic_cast<const engine::ParticleEffect*>(component.get())) {
      AddParticles(*effect, world, now);
    } else if (const auto* r = dynamic_cast<const engine::UiRect*>(component.get())) {
      rect = r;
    } else if (dynamic_cast<const engine::Overlay*>(component.get())) {
      state.inOverlay = true;
    } else if (const auto* button = dynamic_cast<const engine::Button*>(component.get()); button && !button->interactable) {
      state.greyed = true;
    }
  }
  if (intro && intro->Playing(now)) {
    // The entrance grows the element and its children about its centre and fades them in.
    const float p = intro->Progress(now);
    const float scale = intro->fromScale + (1 - intro->fromScale) * OvershootEase(p);
    world = world * Mat4::Trs({}, Quat{}, {scale, scale, 1});
    if (intro->fade) state.alpha *= p;
    if (state.alpha <= 0) return;
  }
  std::vector<gfx::UiItem>& ui = state.inOverlay ? overlayUi_ : rect && rect->worldSpace ? worldUi_ : frame_.ui;
  const ElementLook look{state.greyed, state.alpha};
  const bool counter = &object == effects_.Counter() && &ui == &frame_.ui;
  if (counter) counterBegin_ = ui.size();
  if (rect) ui_.Before(object, *rect, world, now, look, ui);
  if (counter) counterEnd_ = ui.size();
  for (const engine::Transform* child : object.GetTransform().Children()) Walk(child->Object(), world, state, now);
  if (rect) ui_.After(object, *rect, world, look, ui);
}

void SceneRenderer::AddMesh(const engine::MeshRenderer& renderer, const Mat4& world, float flash) {
  const gfx::MeshHandle mesh = MeshFor(renderer.mesh);
  if (mesh.IsNone()) return;
  // A part that follows another renderer shows that renderer's material as it is now (its hit
  // texture, the death material), so a whole unit flashes and greys together.
  const engine::MeshRenderer* source = renderer.materialSource.Get();
  const engine::Material* material = source ? source->CurrentMaterial() : renderer.CurrentMaterial();
  gfx::MeshDraw draw{mesh, world};
  draw.flash = flash;
  if (material) {
    draw.tint = material->color;
    if (material->mainTexture) {
      draw.tint = Multiplied(draw.tint, material->mainTexture->color);
      draw.texture = TextureFor(material->mainTexture);
    }
  }
  frame_.meshes.push_back(draw);
  meshSources_.push_back(&renderer);
  if (renderer.castsShadow) {
    const float scale = std::sqrt(world.At(0, 0) * world.At(0, 0) + world.At(2, 0) * world.At(2, 0) + world.At(1, 0) * world.At(1, 0));
    frame_.shadows.push_back({{world.At(0, 3), 0, world.At(2, 3)}, renderer.shadowRadius * scale});
  }
}

void SceneRenderer::AddParticles(const engine::ParticleEffect& effect, const Mat4& world, double now) {
  const Vec3 origin{world.At(0, 3), world.At(1, 3), world.At(2, 3)};
  const Content::Art& art = Content::Art::Get();
  if (effect.kind == Content::Particles::kCoins) {
    // Drawn from the burst's time; a burst still owes the counter its coins before it plays.
    effects_.AddCoins(effect, origin, MeshFor(art.coin), frame_, meshSources_);
    return;
  }
  if (effect.startedAt < 0 || effect.duration <= 0) return;
  const float t = static_cast<float>((now - effect.startedAt) / effect.duration);
  if (t < 0 || t >= 1) return;
  if (effect.kind == Content::Particles::kArrow) {
    // The arrow flies from the bow to the archer's target in the time the strike takes to land.
    Vec3 end = origin + Vec3{world.At(0, 2), world.At(1, 2), world.At(2, 2)}.Normalized() * 8.0f;
    if (const auto* archer = effect.Object().GetComponentInParent<Fighter>())
      if (const engine::Transform* target = archer->Target()) end = target->Position() + Vec3{0, kArrowLift, 0};
    const float distance = engine::Distance(origin, end);
    const float arc = kArrowArc * distance;
    const Vec3 at = engine::Lerp(origin, end, t) + Vec3{0, 4 * arc * t * (1 - t), 0};
    const Vec3 heading = (end - origin) + Vec3{0, 4 * arc * (1 - 2 * t), 0};
    const gfx::MeshHandle arrow = MeshFor(art.units.arrow);
    if (arrow.IsNone()) return;
    frame_.meshes.push_back({arrow, Mat4::Trs(at, Quat::LookRotation(heading), {1.4f, 1.4f, 1.4f})});
    meshSources_.push_back(nullptr);
  }
}

}  // namespace Qor::App
