#pragma once
// What the renderer draws, kept as plain scene data so that headless runs carry it too: meshes,
// materials with a main texture and a colour, renderers with their own material instance, and the
// main camera.

#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/ref.h"

namespace qor::engine {

namespace gfx {
struct MeshData;
}

// A texture made in code: a name and a base colour, with optional pixels for the GPU.
struct Texture {
  std::string name;
  Color color{1, 1, 1, 1};
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4, may be empty
};
using TextureRef = std::shared_ptr<const Texture>;

struct Material {
  std::string name;
  Color color{1, 1, 1, 1};
  TextureRef mainTexture;  // null = none
};
using MaterialRef = std::shared_ptr<Material>;

struct Mesh {
  std::string name;
  std::shared_ptr<const gfx::MeshData> data;
};
using MeshRef = std::shared_ptr<const Mesh>;

class MeshRenderer : public Component {
 public:
  MeshRenderer(MeshRef mesh, MaterialRef material) : mesh(std::move(mesh)), sharedMaterial_(std::move(material)) {}
  MeshRef mesh;
  // When set, this part draws with that renderer's current material (a unit's limbs follow its
  // body through hit flashes and death).
  Ref<MeshRenderer> materialSource;
  bool castsShadow = false;
  float shadowRadius = 0.6f;  // metres

  // This renderer's own material: copied from the shared one on first use, so changing it leaves
  // every other renderer alone.
  Material& GetMaterial() {
    if (!ownMaterial_) {
      ownMaterial_ = std::make_shared<Material>(sharedMaterial_ ? *sharedMaterial_ : Material{});
      sharedMaterial_ = ownMaterial_;
    }
    return *ownMaterial_;
  }
  // Replaces the material (shared with whoever else uses it).
  void SetMaterial(MaterialRef material) {
    sharedMaterial_ = std::move(material);
    ownMaterial_.reset();
  }
  const Material* CurrentMaterial() const { return sharedMaterial_.get(); }

 private:
  MaterialRef sharedMaterial_;
  MaterialRef ownMaterial_;
};

class Camera : public Component {
 public:
  float fovYDegrees = 45;
  float nearZ = 0.3f, farZ = 300;
  // The first live camera.
  static Camera* Main(class Scene& scene);
};

}  // namespace qor::engine
