#include "platform/canvas_viewport.h"

#include <gtest/gtest.h>

namespace qor::engine::gfx {
namespace {

struct FitCase {
  int width, height;
  int x, y, w, h;
  float scale;
};

TEST(CanvasViewport, FitsThePortraitCanvasWithBarsWhereTheAspectDiffers) {
  const FitCase cases[] = {
      {540, 960, 0, 0, 540, 960, 1.0f},       // the canvas itself
      {1080, 1920, 0, 0, 1080, 1920, 2.0f},   // a phone at twice the size
      {270, 480, 0, 0, 270, 480, 0.5f},
      {1920, 1080, 656, 0, 608, 1080, 1.125f},  // landscape: bars left and right
      {540, 1200, 0, 120, 540, 960, 1.0f},      // taller phone: bars top and bottom
      {0, 960, 0, 0, 0, 0, 1.0f},               // minimised window
  };
  for (const FitCase& c : cases) {
    const CanvasViewport v = FitCanvas(c.width, c.height);
    EXPECT_EQ(v.x, c.x) << c.width << "x" << c.height;
    EXPECT_EQ(v.y, c.y) << c.width << "x" << c.height;
    EXPECT_EQ(v.width, c.w) << c.width << "x" << c.height;
    EXPECT_EQ(v.height, c.h) << c.width << "x" << c.height;
    EXPECT_FLOAT_EQ(v.scale, c.scale) << c.width << "x" << c.height;
  }
}

TEST(CanvasViewport, MapsWindowPixelsBackToCanvasPixels) {
  const CanvasViewport v = FitCanvas(1920, 1080);
  EXPECT_EQ(v.ToCanvas({656, 0}), (Vec2{0, 0}));
  const Vec2 far = v.ToCanvas({656 + 608, 1080});
  EXPECT_NEAR(far.x, kCanvasWidth, 0.5f);
  EXPECT_NEAR(far.y, kCanvasHeight, 0.01f);
  EXPECT_LT(v.ToCanvas({10, 500}).x, 0);  // on the left bar
  EXPECT_EQ(FitCanvas(540, 1200).BottomY(1200), 120);
}

}  // namespace
}  // namespace qor::engine::gfx
