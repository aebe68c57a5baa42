#pragma once
// GLSL ES 3.00 sources of the renderer's programs and the attribute slots they read.

namespace qor::engine::gfx::shaders {

// Mesh program: per-vertex slots, then per-instance slots.
inline constexpr unsigned kPosition = 0, kNormal = 1, kColor = 2, kUv = 3;
inline constexpr unsigned kModel = 4;  // four columns: 4..7
inline constexpr unsigned kTint = 8, kFlash = 9;

// Shadow program.
inline constexpr unsigned kCorner = 0, kBlob = 1;

// UI program.
inline constexpr unsigned kUiPosition = 0, kUiUv = 1, kUiColor = 2, kUiShape = 3, kUiParams = 4,
                          kUiOutline = 5;

extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;

}  // namespace qor::engine::gfx::shaders
