#pragma once
// Meshes, textures and materials made in code: low-poly units with their equipment, stage
// ground, obstacles and props in each look. Built once per process, on first use.

#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "content/catalogue.h"
#include "platform/render_model.h"

namespace Qor::Content {

enum class Limb { Torso, Head, ArmLeft, ArmRight, LegLeft, LegRight };

struct UnitArt {
  qor::engine::MeshRef torso, head, arm, leg;
  qor::engine::MeshRef bossTorso, bossHead;
  std::array<qor::engine::MeshRef, 6> weapons;  // by equipment level
  qor::engine::MeshRef shield, helm, arrow, crown;
  std::map<std::string, qor::engine::MeshRef, std::less<>> carried;  // weapons a kind always carries, by name
};

class Art {
 public:
  static const Art& Get();

  UnitArt units;
  std::array<qor::engine::TextureRef, 4> characterTextures;  // enemy, enemy hit, player, player hit
  qor::engine::MaterialRef unitMaterial;
  qor::engine::MaterialRef deathMaterial;
  qor::engine::MaterialRef plainMaterial;  // vertex colours only
  qor::engine::MeshRef coin;  // one coin of a burst, standing on its edge

  qor::engine::MeshRef Ground(const StageLook& look, bool final) const;
  qor::engine::MeshRef Obstacle(const StageLook& look, const ObstaclePlacement& placement) const;
  qor::engine::MeshRef Prop(const std::string& kind) const;
  // Whether a look may place a prop of this kind; every kind, comma separated.
  static bool IsPropKind(std::string_view kind);
  static std::string PropKinds();

 private:
  Art();
  // One mesh per key for the process: stage pieces are shared by every stage and every load.
  qor::engine::MeshRef Cached(const std::string& key, const std::function<qor::engine::gfx::MeshData()>& build) const;
  mutable std::mutex cacheGuard_;
  mutable std::map<std::string, qor::engine::MeshRef> meshCache_;
};

}  // namespace Qor::Content
