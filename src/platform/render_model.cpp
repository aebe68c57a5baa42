/*
 * Main asks the scene for an active Camera on each call.
 */
#include "platform/render_model.h"

#include "platform/scene.h"

namespace qor::engine {

Camera* Camera::Main(Scene& scene) { return scene.FindActive<Camera>(); }

}  // namespace qor::engine
