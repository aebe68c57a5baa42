/*
 * Feeds lists of rects and texts to a batcher and inspects the vertices, indices and batches that
 * come out. The positions in those buffers matter, because draw order is what puts one item over
 * another. The fixture loads one font for the whole suite, and its tests are skipped when none can
 * be loaded; the last test needs no font and stays outside the fixture.
 */
#include "platform/ui_batcher.h"

#include <gtest/gtest.h>

namespace qor::engine::gfx {
namespace {

class UiBatcherTest : public ::testing::Test {
 protected:
  // Runs once before the suite's tests. A failed load leaves the shared pointer null, which SetUp
  // turns into a skip.
  static void SetUpTestSuite() {
    FontResult r = Font::LoadDefault();
    if (r.outcome == FontOutcome::Ok) font_ = r.font;
  }
  static void TearDownTestSuite() { font_.reset(); }
  void SetUp() override {
    if (font_ == nullptr) GTEST_SKIP() << "no font here";
  }
  static std::shared_ptr<const Font> font_;
};
std::shared_ptr<const Font> UiBatcherTest::font_;

bool IsGlyph(const UiVertex& v) { return v.params[1] == UiBatcher::kGlyphKind; }

TEST_F(UiBatcherTest, RectsAndTextsKeepTheirOrderInOneBatch) {
  const std::vector<UiItem> items = {UiRect{{0, 0}, {100, 50}, Color{1, 0, 0, 1}},
                                     UiText{"Hi", {10, 10}, 20, Color{1, 1, 1, 1}},
                                     UiRect{{0, 60}, {100, 50}, Color{0, 0, 1, 1}}};
  UiBatcher b;
  b.Build(items, font_.get());
  ASSERT_EQ(b.Batches().size(), 1u);
  const auto& v = b.Vertices();
  // Four vertices per quad: the red rect takes 0 to 3, "H" 4 to 7, "i" 8 to 11 and the blue rect
  // 12 to 15.
  ASSERT_EQ(v.size(), 4u * (1 + 2 + 1));
  EXPECT_FALSE(IsGlyph(v[0]));
  EXPECT_TRUE(IsGlyph(v[4]));
  EXPECT_TRUE(IsGlyph(v[8]));
  EXPECT_FALSE(IsGlyph(v[12]));
  EXPECT_EQ(v[12].color, (Color{0, 0, 1, 1}));
}

TEST_F(UiBatcherTest, RectTexturesSplitBatchesButTextDoesNot) {
  const TextureHandle icon{3, 1};
  const std::vector<UiItem> items = {UiRect{{0, 0}, {10, 10}, Color{}},
                                     UiRect{{0, 0}, {10, 10}, Color{}, 1, 0, icon},
                                     UiText{"x", {0, 0}, 20, Color{}},
                                     UiRect{{0, 0}, {10, 10}, Color{}, 1, 0, icon},
                                     UiRect{{0, 0}, {10, 10}, Color{}}};
  UiBatcher b;
  b.Build(items, font_.get());
  // The plain rect, then the run of icon, glyph and icon, then the plain rect again. Returning to
  // no texture opens a new batch, as merging it with the first would break the order.
  ASSERT_EQ(b.Batches().size(), 3u);
  EXPECT_EQ(b.Batches()[1].texture, icon);
  EXPECT_EQ(b.Batches()[1].indexCount, 3u * 6u);  // icon, glyph, icon
  uint32_t total = 0;
  // The batches must tile the index buffer without gap or overlap, so each starts where the
  // previous one ended.
  for (const UiBatch& batch : b.Batches()) {
    EXPECT_EQ(batch.firstIndex, total);
    total += batch.indexCount;
  }
  EXPECT_EQ(total, b.Indices().size());
}

TEST_F(UiBatcherTest, FillShortensTheRectFromTheLeft) {
  struct Case {
    float fill;
    size_t quads;
    float right;
  };
  // The rect starts at x 100 and is 200 wide, so a fill of 0.25 ends at 100 + 50 = 150. Fills
  // above 1 act as 1, and zero or less emits no quad.
  const Case cases[] = {{1, 1, 300}, {0.25f, 1, 150}, {0, 0, 0}, {-1, 0, 0}, {2, 1, 300}};
  for (const Case& c : cases) {
    UiBatcher b;
    b.Build(std::vector<UiItem>{UiRect{{100, 0}, {200, 20}, Color{}, c.fill, 40}}, font_.get());
    ASSERT_EQ(b.Vertices().size(), 4 * c.quads) << c.fill;
    if (c.quads == 0) continue;
    EXPECT_FLOAT_EQ(b.Vertices()[2].position.x, c.right) << c.fill;
    // The asked radius of 40 exceeds even the bar's height of 20, so it has to be reduced.
    EXPECT_LE(b.Vertices()[0].params[0], std::min(b.Vertices()[0].shape[2], b.Vertices()[0].shape[3])) << "corner radius fits the shortened bar";
  }
}

TEST_F(UiBatcherTest, BoxedTextIsCentredInItsBox) {
  UiText t{"OK", {100, 200}, 30, Color{}, TextAlign::Center, {200, 80}};
  UiBatcher b;
  b.Build(std::vector<UiItem>{t}, font_.get());
  ASSERT_FALSE(b.Vertices().empty());
  // Starting from inverted extremes lets the first vertex set all four bounds.
  float lo = 1e9f, hi = -1e9f, top = 1e9f, bottom = -1e9f;
  for (const UiVertex& v : b.Vertices()) {
    lo = std::min(lo, v.position.x);
    hi = std::max(hi, v.position.x);
    top = std::min(top, v.position.y);
    bottom = std::max(bottom, v.position.y);
  }
  // The box spans x 100 to 300 and y 200 to 280, so its centre is (200, 240). The slack allows for
  // glyph quads that are not symmetric about the text.
  EXPECT_NEAR((lo + hi) / 2, 200, 2.0f);
  EXPECT_NEAR((top + bottom) / 2, 240, 4.0f);
}

TEST_F(UiBatcherTest, OutlineAndShadowAddTheirOwnGlyphs) {
  UiText plain{"Go", {0, 0}, 40, Color{}};
  UiText dressed = plain;
  dressed.outline = 3;
  dressed.shadowOffset = {0, 3};
  UiBatcher b;
  b.Build(std::vector<UiItem>{plain}, font_.get());
  // Taken before the batcher is reused, because the next Build replaces these vertices.
  const size_t plainCount = b.Vertices().size();
  EXPECT_EQ(b.Vertices()[0].params[2], 0.0f);
  b.Build(std::vector<UiItem>{dressed}, font_.get());
  // Twice, not three times: the shadow is a second set of glyphs, while the outline travels in the
  // text's own vertices.
  ASSERT_EQ(b.Vertices().size(), 2 * plainCount);
  // Shadow first (under), then the text with its outline width in field units.
  EXPECT_EQ(b.Vertices()[0].color, dressed.shadowColor);
  EXPECT_GT(b.Vertices()[plainCount].params[2], 0.0f);
  EXPECT_LT(b.Vertices()[plainCount].params[2], 0.5f);
}

TEST(UiBatcher, TextWithoutAFontIsLeftOut) {
  UiBatcher b;
  b.Build(std::vector<UiItem>{UiText{"lost", {0, 0}, 20, Color{}}, UiRect{{0, 0}, {5, 5}, Color{}}}, nullptr);
  EXPECT_EQ(b.Vertices().size(), 4u);
}

}  // namespace
}  // namespace qor::engine::gfx
