#pragma once
// Walks the live game scene into a RenderFrame and draws it: every shown mesh with its world
// matrix and its material's colour times its main texture's tint (a part that follows another
// renderer's material takes that one), blob shadows, sky and fog, arrows in flight, coin bursts
// and the battle's drawn effects (coins flying to the counter, hit flashes and puffs),
// world-space health bars, the screen UI with its entrances, the banner, a notice while the
// save's commits fail, and the ad overlay on top.
// Meshes and textures are uploaded on first sight and released once nothing holds them.

#include <map>
#include <memory>
#include <span>
#include <vector>

#include "app/battle_effects.h"
#include "app/ui_item_builder.h"
#include "platform/particle_effect.h"
#include "platform/render_frame.h"
#include "platform/render_model.h"
#include "platform/renderer.h"
#include "platform/scene.h"

namespace Qor::App {

// Shown on screen while the save's commits fail.
inline constexpr const char* kProgressNotSavedNotice = "progress not saved";

class SceneRenderer {
 public:
  explicit SceneRenderer(qor::engine::gfx::Renderer& renderer);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Fills Frame() from the scene as it is now.
  void Collect(qor::engine::Scene& scene);
  // Collects and draws, `onTop` (canvas items of the front end's own, e.g. a notice) after
  // everything of the scene; the caller presents.
  void Render(qor::engine::Scene& scene, std::span<const qor::engine::gfx::UiItem> onTop = {});

  const qor::engine::gfx::RenderFrame& Frame() const { return frame_; }
  // Beside each mesh draw of Frame(): the renderer it came from, or null for a particle.
  const std::vector<const qor::engine::MeshRenderer*>& MeshSources() const { return meshSources_; }
  size_t UploadedMeshes() const { return meshes_.size(); }

 private:
  template <class Resource, class Handle>
  struct Uploaded {
    std::weak_ptr<const Resource> source;
    Handle handle;
  };

  struct WalkState {
    bool inOverlay = false;  // under an ad or another full-screen overlay: drawn last
    bool greyed = false;     // under a button that cannot be pressed now
    float alpha = 1;         // 0..1, how far the entrances above it have faded in
    float flash = 0;         // 0..1, a hit's flash on every mesh of the unit
  };
  void Walk(const qor::engine::GameObject& object, const qor::engine::Mat4& parent, WalkState state, double now);
  void AddMesh(const qor::engine::MeshRenderer& renderer, const qor::engine::Mat4& world, float flash);
  void AddParticles(const qor::engine::ParticleEffect& effect, const qor::engine::Mat4& world, double now);
  void SetCamera(qor::engine::Scene& scene);
  qor::engine::gfx::MeshHandle MeshFor(const std::shared_ptr<const qor::engine::Mesh>& mesh);
  qor::engine::gfx::TextureHandle TextureFor(const std::shared_ptr<const qor::engine::Texture>& texture);
  void ReleaseUnused();

  qor::engine::gfx::Renderer& renderer_;
  UiItemBuilder ui_;
  BattleEffects effects_{ui_};
  size_t counterBegin_ = 0, counterEnd_ = 0;  // the coin counter's items in the frame's screen UI
  qor::engine::gfx::RenderFrame frame_;
  std::vector<const qor::engine::MeshRenderer*> meshSources_;
  std::vector<qor::engine::gfx::UiItem> worldUi_, overlayUi_;
  std::map<const qor::engine::Mesh*, Uploaded<qor::engine::Mesh, qor::engine::gfx::MeshHandle>> meshes_;
  std::map<const qor::engine::Texture*, Uploaded<qor::engine::Texture, qor::engine::gfx::TextureHandle>> textures_;
  int framesSinceSweep_ = 0;
};

}  // namespace Qor::App
