/*
 * Draws small scenes with an offscreen GL renderer, reads the pixels or the draw statistics back,
 * and checks them against what the scene should give. The fixture makes one renderer and uploads a
 * ground and a box mesh once; its tests share those handles, so whatever else a test uploads it
 * releases again. A typical test takes the common scene, changes a mesh, shadow or UI entry,
 * renders, and looks at the pixel where a projected world point lands. Without a GL context the
 * fixture's tests skip. Tests that need another frame size or a failing creation make their own
 * renderer.
 */
#include "platform/renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "platform/mesh_builder.h"
#include "platform/rgba_image.h"

namespace qor::engine::gfx {
namespace {

constexpr int kWidth = 270, kHeight = 480;  // half the canvas keeps software GL quick
const Color kGround = Color::Rgb(90, 200, 80);
const Color kBox = Color::Rgb(230, 60, 60);

using qor::test::Pixel;
using Image = qor::test::RgbaImage;

// The renderer is made once: a context and the font bake cost tens of milliseconds each.
class RendererTest : public ::testing::Test {
 protected:
  // The last argument of setenv is 0, so a video driver already chosen in the environment is kept.
  // When creation fails the renderer stays null, and SetUp turns that into a skip that carries the
  // error.
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    RendererResult r = Renderer::CreateOffscreen(kWidth, kHeight);
    if (r.renderer == nullptr) {
      skipReason_ = "no GL ES 3 context: " + r.error;
      return;
    }
    // The ground goes up first and the box second. NullRendererCountsTheSameFrameAlike repeats
    // this order to get equal handles, so a mesh added in front of these would break it.
    renderer_ = std::move(r.renderer);
    MeshData ground;
    AddQuad(ground, {0, 0, 10}, {40, 60}, kGround);
    ground_ = renderer_->UploadMesh(ground);
    MeshData box;
    // The box's vertices are white, so its colour on screen comes from the tint of each drawn
    // instance.
    AddBox(box, {0, 0.5f, 0}, {1, 1, 1}, Color{1, 1, 1, 1});
    box_ = renderer_->UploadMesh(box);
  }
  static void TearDownTestSuite() { renderer_.reset(); }
  void SetUp() override {
    if (renderer_ == nullptr) GTEST_SKIP() << skipReason_;
  }

  // Camera behind and above the origin, looking down the +Z field.
  static RenderFrame Scene() {
    // The mesh order matters to the tests: entry 0 is the ground, and entries 1 to 3 are the boxes
    // at x = -2, 0 and 2. So meshes[2] is the middle box, the one the tests flash, tint and
    // texture.
    RenderFrame f;
    const Vec3 eye{0, 5, -7};
    f.camera.position = eye;
    f.camera.rotation = Quat::LookRotation(Vec3{0, 0, 6} - eye);
    f.meshes.push_back({ground_, Mat4{}});
    for (float x : {-2.0f, 0.0f, 2.0f}) {
      f.meshes.push_back({box_, Mat4::Trs({x, 0, 3}, Quat{}, {1, 1, 1}), kBox});
    }
    return f;
  }

  static Image Render(const RenderFrame& f) {
    renderer_->Draw(f);
    Image image;
    EXPECT_TRUE(renderer_->ReadPixels(image.rgba, image.width, image.height));
    return image;
  }

  // Where a world point lands in the image (top-left origin).
  static Pixel Project(const RenderFrame& f, Vec3 world, int& x, int& y) {
    // Must build the same matrix as the renderer does from the frame's camera, or the tests would
    // sample the wrong pixels.
    const Mat4 vp = Mat4::Perspective(f.camera.fovYDegrees * kDegToRad,
                                      static_cast<float>(kWidth) / kHeight, f.camera.nearZ, f.camera.farZ) *
                    Mat4::View(f.camera.position, f.camera.rotation);
    const Vec3 p = vp.TransformPoint(world);
    // The fourth row of the matrix gives the clip-space w that the perspective divide needs. The
    // point must lie in front of the camera and inside the view: nothing is clamped here, and
    // RgbaImage::At does not check its coordinates.
    const float w = vp.At(3, 0) * world.x + vp.At(3, 1) * world.y + vp.At(3, 2) * world.z + vp.At(3, 3);
    x = static_cast<int>((p.x / w * 0.5f + 0.5f) * kWidth);
    // Y is flipped because clip space points up and image rows run down. A point in the middle of
    // the view has x and y of 0 after the divide and lands at pixel (135, 240).
    y = static_cast<int>((0.5f - p.y / w * 0.5f) * kHeight);
    return {};
  }

  static std::unique_ptr<Renderer> renderer_;
  static std::string skipReason_;
  static MeshHandle ground_, box_;
};
std::unique_ptr<Renderer> RendererTest::renderer_;
std::string RendererTest::skipReason_;
MeshHandle RendererTest::ground_, RendererTest::box_;

TEST_F(RendererTest, FrameShowsSkyGroundBoxesAndText) {
  RenderFrame f = Scene();
  const Image plain = Render(f);
  ASSERT_EQ(plain.width, kWidth);
  ASSERT_EQ(plain.height, kHeight);

  std::set<int> colours;
  // Sampling every seventh pixel each way gives 39 x 69 points, enough to count shades without
  // visiting the whole frame.
  for (int y = 0; y < kHeight; y += 7)
    for (int x = 0; x < kWidth; x += 7) {
      const Pixel p = plain.At(x, y);
      // Packs the three channels into one number so that the set counts distinct colours: (90,
      // 200, 80) becomes 0x5AC850.
      colours.insert(p.r << 16 | p.g << 8 | p.b);
    }
  EXPECT_GT(colours.size(), 8u) << "sky gradient, lit faces and ground give many shades";

  int bx = 0, by = 0, gx = 0, gy = 0;
  Project(f, {0, 0.5f, 3}, bx, by);   // the middle box's centre
  Project(f, {-1, 0, 1.0f}, gx, gy);  // open ground in front of the boxes
  const Pixel box = plain.At(bx, by), ground = plain.At(gx, gy);
  EXPECT_GT(box.DistanceTo(ground), 60);
  EXPECT_GT(box.r, box.g) << "the box is red";
  EXPECT_GT(ground.g, ground.r) << "the ground is green";
  const Pixel sky = plain.At(kWidth / 2, 2);
  EXPECT_GT(sky.b, sky.r) << "the top of the frame is sky";
  EXPECT_GT(sky.DistanceTo(ground), 60);

  // A label over the ground: inside its box the pixels change, outside they stay.
  const UiText label{"VICTORY", {70, 280}, 48, Color::Rgb(255, 255, 255), TextAlign::Center, {400, 80}, 3};
  f.ui.push_back(label);
  // Same scene and camera as the plain image, so a pixel that differs does so because of the
  // label.
  const Image withText = Render(f);
  int changedInside = 0, changedOutside = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // The distance sums the differences of the three channels, so small shade changes of up to
      // 30 in total do not count as a change.
      const bool changed = withText.At(x, y).DistanceTo(plain.At(x, y)) > 30;
      // Canvas px are twice image px at this size.
      const bool inside = x >= 35 && x < 235 && y >= 140 && y < 180;
      (inside ? changedInside : changedOutside) += changed;
    }
  EXPECT_GT(changedInside, 400);
  EXPECT_EQ(changedOutside, 0);
}

// Lays 110 boxes out as 11 columns by 10 rows and expects one batch, although their tints and
// flashes differ: these are values of an instance and must not split the draw.
TEST_F(RendererTest, OneMeshDrawnManyTimesIsOneInstancedCall) {
  RenderFrame f = Scene();
  f.meshes.clear();
  for (int i = 0; i < 110; ++i) {
    // The column is i % 11 and the row i / 11, in whole numbers. The last box, i = 109, is in
    // column 10 and row 9, so it stands at x = 6 and z = 10.8.
    f.meshes.push_back({box_, Mat4::Trs({(i % 11 - 5) * 1.2f, 0, (i / 11) * 1.2f}, Quat{}, {1, 1, 1}),
                        i % 2 ? kBox : Color{0.3f, 0.4f, 1, 1}, {}, i % 7 == 0 ? 1.0f : 0.0f});
    f.shadows.push_back({{(i % 11 - 5) * 1.2f, 0, (i / 11) * 1.2f}, 0.6f});
  }
  Render(f);
  const RenderStats s = renderer_->LastStats();
  EXPECT_LE(s.drawCalls, 5);
  EXPECT_EQ(s.meshBatches, 1);
  EXPECT_EQ(s.meshInstances, 110);
  // A box has 12 triangles, two for each of six faces, and a shadow has 2. With one more for the
  // frame itself that makes 1 + 1320 + 220 = 1541.
  EXPECT_EQ(s.triangles, 1 + 110 * 12 + 110 * 2);
}

TEST_F(RendererTest, FlashTurnsAMeshWhiteAndTintColoursIt) {
  RenderFrame f = Scene();
  int bx = 0, by = 0;
  Project(f, {0, 0.5f, 3}, bx, by);
  // A full flash must win over the red tint the box still carries, so all three channels have to
  // come out near white.
  f.meshes[2].flash = 1;
  const Pixel flashed = Render(f).At(bx, by);
  EXPECT_GT(flashed.r, 240);
  EXPECT_GT(flashed.g, 240);
  EXPECT_GT(flashed.b, 240);
  // The flash has to go back to 0 first, because a full flash would hide the new tint.
  f.meshes[2].flash = 0;
  f.meshes[2].tint = Color::Rgb(40, 60, 255);
  const Pixel tinted = Render(f).At(bx, by);
  EXPECT_GT(tinted.b, tinted.r + 40);
}

// Compares one spot of open ground before and after a shadow is centred on it; green, the ground's
// strongest channel, must drop by more than 15.
TEST_F(RendererTest, BlobShadowDarkensTheGroundUnderIt) {
  RenderFrame f = Scene();
  int sx = 0, sy = 0;
  Project(f, {-1, 0, 1}, sx, sy);
  const Pixel bare = Render(f).At(sx, sy);
  f.shadows.push_back({{-1, 0, 1}, 0.8f});
  const Pixel shaded = Render(f).At(sx, sy);
  EXPECT_LT(shaded.g + 15, bare.g);
}

TEST_F(RendererTest, BarFillColoursOnlyItsShare) {
  RenderFrame f = Scene();
  // The bar runs from canvas x 40 to 440 and is half filled, so the fill ends at 240, which is
  // image x 120. The samples at 60 and 180 lie on either side of that edge, and row 30 is the
  // middle of the bar's height.
  f.ui.push_back(UiRect{{40, 40}, {400, 40}, Color::Rgb(255, 0, 255), 0.5f, 20});
  const Image image = Render(f);
  const Pixel filled = image.At(60, 30), empty = image.At(180, 30);  // image px = canvas px / 2
  EXPECT_GT(filled.r, 230);
  EXPECT_GT(filled.b, 230);
  EXPECT_LT(filled.g, 30);
  EXPECT_GT(empty.g, 60) << "the unfilled part shows the scene";
}

TEST_F(RendererTest, ReleasedMeshIsSkippedAndBadUploadsGiveNone) {
  MeshData box;
  AddBox(box, {0, 0.5f, 0}, {1, 1, 1}, kBox);
  const MeshHandle extra = renderer_->UploadMesh(box);
  ASSERT_FALSE(extra.IsNone());
  renderer_->ReleaseMesh(extra);
  RenderFrame f = Scene();
  f.meshes.push_back({extra, Mat4{}});
  Render(f);
  // The four instances are the ground and the three boxes of the scene.
  EXPECT_EQ(renderer_->LastStats().meshInstances, 4) << "the stale handle draws nothing";

  MeshData broken = box;
  // Three indices are added so that the list still holds whole triangles, and only the
  // out-of-range 9999 is a reason to refuse it.
  broken.indices.push_back(9999);
  broken.indices.push_back(0);
  broken.indices.push_back(1);
  EXPECT_TRUE(renderer_->UploadMesh(broken).IsNone());
  EXPECT_TRUE(renderer_->UploadMesh(MeshData{}).IsNone());
  // A 4 x 4 RGBA texture needs 64 bytes and gets 10. The 2 x 2 one below gets its exact 16.
  EXPECT_TRUE(renderer_->UploadTexture(4, 4, std::vector<uint8_t>(10)).IsNone());
  const TextureHandle texture = renderer_->UploadTexture(2, 2, std::vector<uint8_t>(16, 255));
  EXPECT_FALSE(texture.IsNone());
  renderer_->ReleaseTexture(texture);
}

TEST_F(RendererTest, TexturedMeshShowsItsTexture) {
  std::vector<uint8_t> blue(4 * 4 * 4);
  for (size_t i = 0; i < blue.size(); i += 4) {
    blue[i] = 20;
    blue[i + 1] = 40;
    blue[i + 2] = 250;
    blue[i + 3] = 255;
  }
  const TextureHandle texture = renderer_->UploadTexture(4, 4, blue);
  RenderFrame f = Scene();
  int bx = 0, by = 0;
  Project(f, {0, 0.5f, 3}, bx, by);
  // White replaces the scene's red tint, so that the blue seen on the box comes from the texture.
  f.meshes[2].tint = Color{1, 1, 1, 1};
  f.meshes[2].texture = texture;
  const Pixel p = Render(f).At(bx, by);
  EXPECT_GT(p.b, p.r + 60);
  renderer_->ReleaseTexture(texture);
}

TEST_F(RendererTest, NullRendererCountsTheSameFrameAlike) {
  RenderFrame f = Scene();
  f.shadows.push_back({{0, 0, 3}, 0.5f});
  f.ui.push_back(UiRect{{0, 0}, {10, 10}, Color{}});
  f.ui.push_back(UiText{"12", {0, 0}, 20, Color{}});
  Render(f);
  const RenderStats real = renderer_->LastStats();

  // The null renderer takes the real one's font, so that the text "12" is laid out into the same
  // number of quads.
  auto null = Renderer::CreateNull(renderer_->SharedFont());
  MeshData ground, box;
  AddQuad(ground, {0, 0, 10}, {40, 60}, kGround);
  AddBox(box, {0, 0.5f, 0}, {1, 1, 1}, Color{1, 1, 1, 1});
  // Same upload order, so the same handles.
  ASSERT_EQ(null->UploadMesh(ground), ground_);
  ASSERT_EQ(null->UploadMesh(box), box_);
  null->Draw(f);
  const RenderStats counted = null->LastStats();
  EXPECT_EQ(counted.drawCalls, real.drawCalls);
  EXPECT_EQ(counted.triangles, real.triangles);
  EXPECT_EQ(counted.uiQuads, real.uiQuads);
  std::vector<uint8_t> pixels;
  int w = 0, h = 0;
  // With nothing drawn there are no pixels to give, so the read must report failure.
  EXPECT_FALSE(null->ReadPixels(pixels, w, h));
  EXPECT_FALSE(null->PollQuit());
}

TEST_F(RendererTest, SavesAPng) {
  Render(Scene());
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "qor_renderer_test.png";
  ASSERT_EQ(renderer_->SavePng(path), "");
  std::ifstream in(path, std::ios::binary);
  char signature[8] = {};
  in.read(signature, 8);
  // A PNG file starts with one non-text byte followed by the letters PNG, hence the offset of 1.
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
  std::filesystem::remove(path);
}

TEST(RendererCreate, WideOffscreenFrameGetsBarsBesideTheCanvas) {
  // Repeated here because this test does not use the fixture and may run without it.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  RendererResult r = Renderer::CreateOffscreen(300, 160, RendererOptions{0});
  if (r.renderer == nullptr) GTEST_SKIP() << r.error;
  RenderFrame f;
  r.renderer->Draw(f);
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  ASSERT_TRUE(r.renderer->ReadPixels(rgba, w, h));
  ASSERT_EQ(w, 300);
  ASSERT_EQ(h, 160);
  const CanvasViewport v = r.renderer->Viewport();
  EXPECT_EQ(v.height, 160);
  // The canvas is 9:16, so a height of 160 leaves it 90 wide. That puts a bar of 105 pixels on
  // each side: x = 5 is in the left bar and x = 150 is the middle of the canvas.
  EXPECT_EQ(v.width, 90);
  // Reads the blue channel, the third byte of the pixel, which tells the sky from a dark bar.
  auto at = [&](int x, int y) { return rgba[(static_cast<size_t>(y) * w + x) * 4 + 2]; };
  EXPECT_LT(at(5, 80), 40) << "dark bar";
  EXPECT_GT(at(150, 80), 150) << "sky inside the canvas";
}

TEST(RendererCreate, MissingFontIsAClearError) {
  const char* old = std::getenv("QOR_FONT");
  // The value is copied before setenv runs, because changing the variable may invalidate the
  // pointer getenv gave.
  const std::string saved = old != nullptr ? old : "";
  setenv("QOR_FONT", "/nonexistent/Missing.ttf", 1);
  RendererResult r = Renderer::CreateOffscreen(64, 64);
  // The environment is restored before the checks, so later renderers find their font whatever the
  // outcome. A variable that was not set is removed again rather than left empty.
  if (old != nullptr) {
    setenv("QOR_FONT", saved.c_str(), 1);
  } else {
    unsetenv("QOR_FONT");
  }
  EXPECT_EQ(r.outcome, RendererOutcome::FontMissing);
  EXPECT_EQ(r.renderer, nullptr);
  EXPECT_NE(r.error.find("/nonexistent/Missing.ttf"), std::string::npos) << r.error;
}

}  // namespace
}  // namespace qor::engine::gfx
