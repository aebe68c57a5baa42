/*
 * Builds a battle picture entirely from code, with no asset files or game logic.
 * UploadBattleMeshes makes the models out of simple solids and hands them to the renderer;
 * BuildBattleFrame then refills a RenderFrame from those handles and ends by adding the HUD. The
 * upload has to come first, because the frame holds handles and transforms, not geometry.
 * Positions come from loop indices and the caller's phase, with no random numbers, so the same
 * phase gives the same frame.
 */
#pragma once
// A battle frame like the game's busiest: ~110 units of three shared low-poly meshes, ground,
// props, blob shadows and a HUD of ~30 items. Used by the render benchmark.

#include <cstdint>
#include <vector>

#include "platform/mesh_builder.h"
#include "platform/render_frame.h"
#include "platform/renderer.h"

namespace qor::bench {

namespace gfx = qor::engine::gfx;
using engine::Color;
using engine::Mat4;
using engine::Quat;
using engine::Vec2;
using engine::Vec3;

struct BattleMeshes {
  gfx::MeshHandle warrior, archer, brute, tree, rock, ground;
  gfx::TextureHandle grass;
  size_t warriorTriangles = 0, archerTriangles = 0, bruteTriangles = 0;
};

// Both soldiers share one body, standing on y = 0 and facing +z; `archer` chooses the gear added
// on top. `metal` is read only when it is false.
inline gfx::MeshData WarriorMesh(Color cloth, Color metal, bool archer) {
  const Color skin = Color::Rgb(246, 204, 168);
  const Color leather = Color::Rgb(128, 86, 58);
  gfx::MeshData m;
  gfx::AddBox(m, {-0.16f, 0.3f, 0}, {0.2f, 0.6f, 0.24f}, leather);
  gfx::AddBox(m, {0.16f, 0.3f, 0}, {0.2f, 0.6f, 0.24f}, leather);
  gfx::AddFrustum(m, {0, 0.55f, 0}, 0.36f, 0.28f, 0.7f, cloth, 10);
  gfx::AddBox(m, {0, 0.62f, 0}, {0.66f, 0.1f, 0.5f}, leather);
  gfx::AddSphere(m, {0, 1.5f, 0}, 0.28f, skin, 10, 6);
  gfx::AddCylinder(m, {-0.42f, 0.7f, 0}, 0.09f, 0.55f, cloth, 6, Quat::EulerDegrees(0, 0, -12));
  gfx::AddCylinder(m, {0.42f, 0.7f, 0}, 0.09f, 0.55f, cloth, 6, Quat::EulerDegrees(0, 0, 12));
  if (archer) {
    gfx::AddCone(m, {0, 1.6f, 0}, 0.33f, 0.5f, cloth, 10);
    gfx::AddBox(m, {0.55f, 1.0f, 0.2f}, {0.06f, 1.1f, 0.06f}, leather, Quat::EulerDegrees(0, 0, 8));
    gfx::AddCylinder(m, {-0.05f, 0.8f, -0.3f}, 0.1f, 0.6f, leather, 8, Quat::EulerDegrees(-20, 0, 0));
    gfx::AddSphere(m, {0.0f, 1.45f, 0.25f}, 0.06f, skin, 6, 4);
  } else {
    // The helmet's band rises 0.22 from 1.55 to 1.77 and narrows to 0.2, just where the cone
    // starts with the same radius, so the two join without a step.
    gfx::AddFrustum(m, {0, 1.55f, 0}, 0.31f, 0.2f, 0.22f, metal, 10);
    gfx::AddCone(m, {0, 1.77f, 0}, 0.2f, 0.2f, metal, 10);
    gfx::AddCylinder(m, {-0.5f, 0.95f, 0.2f}, 0.32f, 0.08f, metal, 12, Quat::EulerDegrees(90, 0, 0));
    gfx::AddBox(m, {0.5f, 1.1f, 0.25f}, {0.07f, 0.8f, 0.03f}, Color::Rgb(220, 226, 236));
    gfx::AddBox(m, {0.5f, 0.72f, 0.25f}, {0.26f, 0.06f, 0.08f}, leather);
  }
  return m;
}

inline gfx::MeshData BruteMesh() {
  const Color hide = Color::Rgb(128, 170, 92);
  const Color cloth = Color::Rgb(170, 62, 70);
  gfx::MeshData m;
  gfx::AddBox(m, {-0.25f, 0.35f, 0}, {0.3f, 0.7f, 0.32f}, cloth);
  gfx::AddBox(m, {0.25f, 0.35f, 0}, {0.3f, 0.7f, 0.32f}, cloth);
  gfx::AddEllipsoid(m, {0, 1.25f, 0}, {0.62f, 0.6f, 0.48f}, hide, 12, 7);
  gfx::AddSphere(m, {0, 2.0f, 0.1f}, 0.3f, hide, 10, 6);
  gfx::AddCone(m, {-0.18f, 2.2f, 0.1f}, 0.07f, 0.25f, Color::Rgb(240, 234, 210), 6);
  gfx::AddCone(m, {0.18f, 2.2f, 0.1f}, 0.07f, 0.25f, Color::Rgb(240, 234, 210), 6);
  gfx::AddCylinder(m, {-0.7f, 0.8f, 0}, 0.14f, 0.8f, hide, 8, Quat::EulerDegrees(0, 0, -10));
  gfx::AddCylinder(m, {0.7f, 0.8f, 0}, 0.14f, 0.8f, hide, 8, Quat::EulerDegrees(0, 0, 10));
  // The second radius is the upper one, so this widens from 0.08 to 0.2 towards the top, like a
  // club.
  gfx::AddFrustum(m, {0.8f, 0.3f, 0.3f}, 0.08f, 0.2f, 1.1f, Color::Rgb(132, 92, 64), 8);
  return m;
}

inline gfx::MeshData TreeMesh() {
  gfx::MeshData m;
  gfx::AddCylinder(m, {0, 0, 0}, 0.22f, 1.2f, Color::Rgb(140, 96, 64), 6);
  gfx::AddCone(m, {0, 1.0f, 0}, 1.3f, 1.8f, Color::Rgb(84, 178, 96), 8);
  // The lower cone reaches up to 2.8, so starting this one at 2.0 hides the join.
  gfx::AddCone(m, {0, 2.0f, 0}, 1.0f, 1.6f, Color::Rgb(104, 196, 108), 8);
  return m;
}

// `size` must be at least 8, since size / 8 is the side of a square and a divisor; at 64 the
// squares are 8 texels wide. Texel (8, 0) has the sum 1 and is dark, (8, 8) has the sum 2 and is
// light.
inline std::vector<uint8_t> GrassTexture(int size) {
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const bool light = ((x / (size / 8)) + (y / (size / 8))) % 2 == 0;
      uint8_t* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
      p[0] = light ? 255 : 236;
      p[1] = light ? 255 : 244;
      p[2] = light ? 255 : 236;
      p[3] = 255;
    }
  }
  return rgba;
}

inline BattleMeshes UploadBattleMeshes(gfx::Renderer& r) {
  BattleMeshes b;
  const gfx::MeshData warrior = WarriorMesh(Color::Rgb(70, 128, 235), Color::Rgb(196, 204, 220), false);
  const gfx::MeshData archer = WarriorMesh(Color::Rgb(64, 184, 140), Color::Rgb(196, 204, 220), true);
  const gfx::MeshData brute = BruteMesh();
  b.warriorTriangles = warrior.TriangleCount();
  b.archerTriangles = archer.TriangleCount();
  b.bruteTriangles = brute.TriangleCount();
  b.warrior = r.UploadMesh(warrior);
  b.archer = r.UploadMesh(archer);
  b.brute = r.UploadMesh(brute);
  b.tree = r.UploadMesh(TreeMesh());
  gfx::MeshData rock;
  // Centred at 0.2 with a half height of 0.5, the rock sinks 0.3 into the ground and shows no
  // underside.
  gfx::AddEllipsoid(rock, {0, 0.2f, 0}, {0.8f, 0.5f, 0.6f}, Color::Rgb(150, 156, 172), 7, 4);
  b.rock = r.UploadMesh(rock);
  gfx::MeshData ground;
  gfx::AddQuad(ground, {0, 0, 20}, {60, 120}, Color::Rgb(132, 204, 104));
  // Larger coordinates repeat the small checker across the ground instead of stretching it over
  // the whole quad.
  for (auto& v : ground.vertices) v.uv = v.uv * 12.0f;
  b.ground = r.UploadMesh(ground);
  b.grass = r.UploadTexture(64, 64, GrassTexture(64));
  return b;
}

// Only appends, back to front, for a layout 540 wide: a panel or track goes in before what lies on
// it.
inline void AddHud(gfx::RenderFrame& f) {
  using gfx::TextAlign;
  using gfx::UiRect;
  using gfx::UiText;
  const Color panel = Color::Rgb(24, 30, 64, 0.72f);
  const Color gold = Color::Rgb(255, 210, 74);
  f.ui.push_back(UiRect{{0, 0}, {540, 86}, Color::Rgb(20, 26, 56, 0.55f)});
  f.ui.push_back(UiText{"LEVEL 12", {0, 18}, 40, Color{1, 1, 1, 1}, TextAlign::Center, {540, 50}, 3});
  f.ui.push_back(UiRect{{360, 100}, {164, 48}, panel, 1, 24});
  f.ui.push_back(UiRect{{368, 108}, {32, 32}, gold, 1, 16});
  f.ui.push_back(UiText{"1,250", {410, 100}, 30, gold, TextAlign::Left, {0, 48}, 2});
  for (int i = 0; i < 5; ++i) {
    const bool passed = i < 2;
    f.ui.push_back(UiRect{{150.0f + i * 52.0f, 104}, {36, 36},
                          passed ? Color::Rgb(255, 196, 60) : Color::Rgb(255, 255, 255, 0.5f), 1, 18});
  }
  // Army and enemy strength bars.
  f.ui.push_back(UiRect{{20, 170}, {240, 22}, Color::Rgb(0, 0, 0, 0.35f), 1, 11});
  f.ui.push_back(UiRect{{20, 170}, {240, 22}, Color::Rgb(88, 160, 255), 0.7f, 11});
  f.ui.push_back(UiRect{{280, 170}, {240, 22}, Color::Rgb(0, 0, 0, 0.35f), 1, 11});
  f.ui.push_back(UiRect{{280, 170}, {240, 22}, Color::Rgb(255, 96, 96), 0.45f, 11});
  f.ui.push_back(UiText{"ARMY 54", {20, 196}, 22, Color{1, 1, 1, 1}, TextAlign::Left, {}, 2});
  f.ui.push_back(UiText{"ENEMY 56", {520, 196}, 22, Color{1, 1, 1, 1}, TextAlign::Right, {}, 2});
  // Shop buttons.
  const char* names[] = {"WARRIOR", "ARCHER"};
  const char* prices[] = {"50", "75"};
  for (int i = 0; i < 2; ++i) {
    // Buttons 230 wide at 30 and 280 leave a gap of 20 between them and a margin of 30 on both
    // sides.
    const float x = 30.0f + i * 250.0f;
    f.ui.push_back(UiRect{{x, 812}, {230, 110}, Color::Rgb(22, 38, 90, 0.35f), 1, 26});
    // The plate pushed before this ends at 922 and this face at 910, so 12 units of the plate show
    // under it as a lip.
    f.ui.push_back(UiRect{{x, 806}, {230, 104}, i == 0 ? Color::Rgb(255, 170, 50) : Color::Rgb(80, 200, 120), 1, 24});
    f.ui.push_back(UiText{names[i], {x, 814}, 30, Color{1, 1, 1, 1}, TextAlign::Center, {230, 48}, 3});
    f.ui.push_back(UiRect{{x + 55, 864}, {120, 36}, Color::Rgb(0, 0, 0, 0.25f), 1, 18});
    f.ui.push_back(UiRect{{x + 66, 870}, {24, 24}, gold, 1, 12});
    f.ui.push_back(UiText{prices[i], {x + 96, 864}, 26, Color{1, 1, 1, 1}, TextAlign::Left, {0, 36}, 2});
  }
  f.ui.push_back(UiRect{{120, 700}, {300, 70}, Color::Rgb(255, 255, 255, 0.9f), 1, 35});
  f.ui.push_back(UiText{"FIGHT!", {120, 700}, 44, Color::Rgb(240, 80, 70), TextAlign::Center, {300, 70}});
  f.ui.push_back(UiText{"Tap to send your army", {0, 780}, 22, Color{1, 1, 1, 1}, TextAlign::Center, {540, 24}, 2,
                        Color::Rgb(20, 24, 48, 0.9f), {0, 2}});
}

// Fills `f` with the battle; `phase` moves the units so repeated frames differ a little.
inline void BuildBattleFrame(gfx::RenderFrame& f, const BattleMeshes& b, float phase) {
  // Without this a reused frame would keep the last picture's entries, since everything below,
  // AddHud included, only appends.
  f.Clear();
  const Vec3 eye{0, 15, -12};
  f.camera.position = eye;
  f.camera.rotation = Quat::LookRotation(Vec3{0, 0, 16} - eye);
  f.camera.fovYDegrees = 50;
  f.meshes.push_back({b.ground, Mat4{}, Color{1, 1, 1, 1}, b.grass});
  for (int i = 0; i < 14; ++i) {
    const float side = i % 2 == 0 ? -1.0f : 1.0f;
    // i * 7 % 5 runs 0, 2, 4, 1, 3, so the trees stand 11 to 15 from the middle in an uneven line;
    // i = 3 lands at x 12, z 9.5.
    const Vec3 at{side * (11.0f + (i * 7 % 5)), 0, -4.0f + i * 4.5f};
    const float s = 0.9f + (i % 3) * 0.25f;
    f.meshes.push_back({b.tree, Mat4::Trs(at, Quat::EulerDegrees(0, i * 40.0f, 0), {s, s, s})});
    f.shadows.push_back({at, 1.4f * s});
  }
  for (int i = 0; i < 8; ++i) {
    const Vec3 at{(i % 2 == 0 ? -8.5f : 8.0f) + i * 0.3f, 0, 2.0f + i * 5.0f};
    f.meshes.push_back({b.rock, Mat4::Trs(at, Quat::EulerDegrees(0, i * 67.0f, 0), {1, 1, 1})});
  }
  int unit = 0;
  auto addUnit = [&](gfx::MeshHandle mesh, Vec3 at, float yaw, float scale, float flash) {
    // Each unit is 0.7 radians ahead of the one before it, so the crowd does not bob in step.
    const float bob = 0.06f * std::sin(phase * 6.0f + unit * 0.7f);
    f.meshes.push_back({mesh, Mat4::Trs(at + Vec3{0, bob, 0}, Quat::EulerDegrees(0, yaw, 0), {scale, scale, scale}),
                        Color{1, 1, 1, 1}, {}, flash});
    // The shadow takes `at` without the bob, so it stays on the ground while the body moves.
    f.shadows.push_back({at, 0.55f * scale});
    ++unit;
  };
  for (int row = 0; row < 6; ++row) {
    for (int col = 0; col < 9; ++col) {
      // Subtracting 4 centres the nine columns on x = 0, from -6 to 6. Adding phase here and
      // subtracting it for the brutes closes the gap of 7.5 between the facing rows by twice the
      // phase.
      const Vec3 at{(col - 4) * 1.5f, 0, 2.0f + row * 1.5f + phase};
      addUnit(row < 4 ? b.warrior : b.archer, at, 0, 1.0f, 0);
    }
  }
  for (int row = 0; row < 7; ++row) {
    for (int col = 0; col < 8; ++col) {
      const Vec3 at{(col - 3.5f) * 1.7f, 0, 17.0f + row * 1.7f - phase};
      // Turned by 180 to face the army. Row plus column is 0 or 9 for 6 of the 56 brutes, which
      // get a flash of 0.6; the rest get none.
      addUnit(b.brute, at, 180, 0.9f, (row + col) % 9 == 0 ? 0.6f : 0.0f);
    }
  }
  AddHud(f);
}

}  // namespace qor::bench
