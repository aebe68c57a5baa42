/*
 * Tests finding and loading a font, then measuring text, placing glyphs and baking the atlas. The
 * plain load tests check candidate paths, outcomes and error texts. The fixture's tests share one
 * font, loaded once for the suite, and are skipped where that load fails. Changes to the
 * environment go through a scoped guard, because the default search depends on QOR_FONT and a
 * leftover value would steer later tests.
 */
#include "platform/font.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace qor::engine::gfx {
namespace {

// Sets or clears an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : _name(name) {
    // Copied into a string before the change below, since setenv and unsetenv may invalidate the
    // pointer getenv returned.
    if (const char* old = std::getenv(name)) _old = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (_old) {
      setenv(_name, _old->c_str(), 1);
    } else {
      unsetenv(_name);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; the callers here pass
  // literals.
  const char* _name;
  // Empty means the variable was unset, which differs from set to an empty string: the destructor
  // unsets it in the first case only.
  std::optional<std::string> _old;
};

class FontTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Hides the user's own QOR_FONT while the system font is looked up; the old value returns when
    // this function ends.
    ScopedEnv system("QOR_FONT", nullptr);
    FontResult r = Font::LoadDefault();
    if (r.outcome == FontOutcome::Ok) font_ = r.font;
  }
  static void TearDownTestSuite() { font_.reset(); }
  void SetUp() override {
    // Skipping in SetUp also keeps the test body from running, so the bodies may use font_ without
    // a null check.
    if (font_ == nullptr) GTEST_SKIP() << "no system DejaVu font here";
  }
  static std::shared_ptr<const Font> font_;
};
std::shared_ptr<const Font> FontTest::font_;

TEST(FontLoad, MissingFileNamesThePath) {
  const FontResult r = Font::Load("/nonexistent/fonts/Nothing.ttf");
  EXPECT_EQ(r.outcome, FontOutcome::FileMissing);
  EXPECT_EQ(r.font, nullptr);
  EXPECT_NE(r.error.find("/nonexistent/fonts/Nothing.ttf"), std::string::npos) << r.error;
}

TEST(FontLoad, FileThatIsNotAFontIsRefused) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "qor_not_a_font.ttf";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // load reads it.
  std::ofstream(path) << "this is plain text, not glyphs";
  const FontResult r = Font::Load(path);
  // Removed before the checks, so a failing one leaves no file behind.
  std::filesystem::remove(path);
  EXPECT_EQ(r.outcome, FontOutcome::BadFile);
  EXPECT_NE(r.error.find(path.string()), std::string::npos) << r.error;
}

TEST(FontLoad, QorFontOverridesTheSystemFontAndNamesItWhenMissing) {
  ScopedEnv env("QOR_FONT", "/nonexistent/MyFont.ttf");
  ASSERT_EQ(Font::DefaultPaths().size(), 1u);
  const FontResult r = Font::LoadDefault();
  EXPECT_EQ(r.outcome, FontOutcome::FileMissing);
  EXPECT_NE(r.error.find("/nonexistent/MyFont.ttf"), std::string::npos) << r.error;
  EXPECT_NE(r.error.find("QOR_FONT"), std::string::npos) << r.error;
}

TEST(FontLoad, QorFontMayNameAFolder) {
  ScopedEnv env("QOR_FONT", "/usr/share/fonts/truetype/dejavu");
  const auto paths = Font::DefaultPaths();
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0].filename(), "DejaVuSans-Bold.ttf");
}

TEST_F(FontTest, MeasureGrowsWithTextAndScalesWithHeight) {
  float previous = 0;
  // Each text adds one character to the one before, so the width must rise strictly while the
  // height stays that of one line.
  for (const char* text : {"W", "Wi", "Win", "Wins", "Wins!"}) {
    const Vec2 size = font_->MeasureText(text, 32);
    EXPECT_GT(size.x, previous) << text;
    EXPECT_FLOAT_EQ(size.y, 32) << text;
    previous = size.x;
  }
  const float small = font_->MeasureText("Level 12", 20).x;
  EXPECT_NEAR(font_->MeasureText("Level 12", 40).x, 2 * small, 0.01f);
  EXPECT_EQ(font_->MeasureText("", 32), (Vec2{0, 0}));
}

TEST_F(FontTest, LinesStackAndTheWidestLineSetsTheWidth) {
  const Vec2 one = font_->MeasureText("short", 30);
  const Vec2 two = font_->MeasureText("short\na longer line", 30);
  EXPECT_FLOAT_EQ(two.x, font_->MeasureText("a longer line", 30).x);
  // Height is one line plus an advance for the second, not two advances; the advance is at least
  // the text height, so lines don't overlap.
  EXPECT_FLOAT_EQ(two.y, one.y + font_->LineAdvance(30));
  EXPECT_GE(font_->LineAdvance(30), 30);
}

TEST_F(FontTest, CharactersOutsideAsciiShowAsOneQuestionMark) {
  // The accented letter is two bytes in UTF-8, C3 A9, yet must measure as one question mark, not
  // two.
  EXPECT_FLOAT_EQ(font_->MeasureText("caf\xC3\xA9", 30).x, font_->MeasureText("caf?", 30).x);
}

TEST_F(FontTest, LayoutPlacesGlyphsByAlignment) {
  std::vector<GlyphQuad> left, centre, right;
  const Vec2 origin{200, 100};
  font_->Layout("Coins", 40, origin, TextAlign::Left, left);
  font_->Layout("Coins", 40, origin, TextAlign::Center, centre);
  font_->Layout("Coins", 40, origin, TextAlign::Right, right);
  // One quad per letter; asserted because the code below indexes the first quad of each list.
  ASSERT_EQ(left.size(), 5u);
  ASSERT_EQ(centre.size(), 5u);
  ASSERT_EQ(right.size(), 5u);
  const float width = font_->MeasureText("Coins", 40).x;
  // Quads carry the distance field's margin, so compare positions, not exact edges.
  EXPECT_NEAR(centre[0].min.x - left[0].min.x, -width / 2, 0.01f);
  EXPECT_NEAR(right[0].min.x - left[0].min.x, -width, 0.01f);
  for (const GlyphQuad& q : left) {
    EXPECT_LT(q.min.x, q.max.x);
    EXPECT_LT(q.min.y, q.max.y);
    EXPECT_GT(q.max.y, origin.y);  // below the top line
    // y grows downwards: with the line's top at 100 and a height of 40, each quad must reach below
    // 100 and begin above 140.
    EXPECT_LT(q.min.y, origin.y + 40);
    EXPECT_GE(q.uvMin.x, 0);
    EXPECT_LE(q.uvMax.x, 1);
    EXPECT_GE(q.uvMin.y, 0);
    EXPECT_LE(q.uvMax.y, 1);
  }
  for (size_t i = 1; i < left.size(); ++i) EXPECT_GT(left[i].min.x, left[i - 1].min.x);
}

TEST_F(FontTest, AtlasHoldsAFieldInsideEachGlyph) {
  const std::vector<uint8_t> field = font_->BakeAtlas();
  // One byte per texel, stored row by row, hence the y * width + x indexing below.
  ASSERT_EQ(field.size(), static_cast<size_t>(font_->AtlasWidth()) * font_->AtlasHeight());
  std::vector<GlyphQuad> quads;
  font_->Layout("O", 48, {0, 0}, TextAlign::Left, quads);
  ASSERT_EQ(quads.size(), 1u);
  // Inside an O's ring the field is above the edge value, at the box's corner below it.
  int inside = 0;
  // Texture coordinates are fractions of the atlas, so multiplying by its size gives back the
  // glyph's texel box.
  const int x0 = static_cast<int>(quads[0].uvMin.x * font_->AtlasWidth());
  const int x1 = static_cast<int>(quads[0].uvMax.x * font_->AtlasWidth());
  const int y0 = static_cast<int>(quads[0].uvMin.y * font_->AtlasHeight());
  const int y1 = static_cast<int>(quads[0].uvMax.y * font_->AtlasHeight());
  // Each comparison adds 0 or 1, so the sum counts the texels above 128.
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) inside += field[static_cast<size_t>(y) * font_->AtlasWidth() + x] > 128;
  EXPECT_GT(inside, 50);
  EXPECT_LT(field[static_cast<size_t>(y0) * font_->AtlasWidth() + x0], 40);
}

}  // namespace
}  // namespace qor::engine::gfx
