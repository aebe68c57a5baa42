// The messages `qor play` shows in its window: what they say is all there, in lines that fit
// the canvas, a notice goes after its time, and a panel draws where a GL context can be made.
#include "app/screen_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/rgba_image.h"

namespace {

namespace gfx = qor::engine::gfx;
using Qor::App::ScreenMessage;

// The static is filled on the first call and lives until the process ends, so the returned
// reference stays valid in every test. A font that fails to load throws, and the calling test
// fails with the loader's own message.
const gfx::Font& Font() {
  static const gfx::FontResult loaded = gfx::Font::LoadDefault();
  if (!loaded.font) throw std::runtime_error(loaded.error);
  return *loaded.font;
}

// Wrapping may replace a space or a line break by the end of a line, so texts are compared with
// both removed.
std::string WithoutSpaces(std::string text) {
  std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
  return text;
}

// The pointers lead into the given vector, so it must outlive them and must not grow while they
// are used.
std::vector<const gfx::UiText*> Texts(const std::vector<gfx::UiItem>& items) {
  std::vector<const gfx::UiText*> texts;
  for (const gfx::UiItem& item : items)
    if (const auto* text = std::get_if<gfx::UiText>(&item)) texts.push_back(text);
  return texts;
}

TEST(ScreenMessageLines, EveryLineFitsAndNothingIsLost) {
  // With no space in its 118 characters, the path can only be broken inside the word.
  const std::string path = "/home/player/.local/share/qor/" + std::string(80, 'd') + "/save.db";
  struct Case {
    const char* what;
    std::string text;
    size_t lines;  // 0: more than one, any number
  };
  const Case cases[] = {
      {"short", "The save was set aside.", 1},
      {"a sentence", "save: " + path + " is not a readable save (file is not a database). It was moved to " + path +
                         ".unreadable-1 and a new save was started.", 0},
      {"one word wider than the line", std::string(300, 'x'), 0},
      {"line breaks kept", "first\nsecond", 2},
      {"spaces in a row", "a    b", 1},
      {"empty", "", 0},
  };
  constexpr float kWidth = 400, kHeight = 26;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The limit of 100 lines leaves ample room, because a cut text would lose characters and fail
    // the comparison below.
    const auto lines = ScreenMessage::WrapLines(Font(), c.text, kHeight, kWidth, 100);
    // A count of 0 is not compared at all, so the long texts and the empty one rest on the checks
    // in the loop.
    if (c.lines > 0) {
      EXPECT_EQ(lines.size(), c.lines);
    }
    std::string joined;
    for (const std::string& line : lines) {
      EXPECT_LE(Font().MeasureText(line, kHeight).x, kWidth) << line;
      // For the empty text this means no lines at all, not one empty line.
      EXPECT_FALSE(line.empty());
      joined += line;
    }
    EXPECT_EQ(WithoutSpaces(joined), WithoutSpaces(c.text));
  }
  // Here the first line should end at a slash, for example after "/home/player/.local/share/qor/",
  // and not in the middle of a name.
  const auto path_lines = ScreenMessage::WrapLines(Font(), path, kHeight, kWidth, 100);
  ASSERT_GT(path_lines.size(), 1u);
  EXPECT_EQ(path_lines[0].back(), '/') << "a path breaks after a folder where it can";
}

TEST(ScreenMessageLines, TooManyLinesEndInAnEllipsis) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "word" + std::to_string(i) + " ";
  const auto lines = ScreenMessage::WrapLines(Font(), text, 26, 200, 4);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines.back().ends_with("...")) << lines.back();
  // The dots count towards the width too, so words have to give way to them.
  EXPECT_LE(Font().MeasureText(lines.back(), 26).x, 200);
}

// Half a unit of slack absorbs rounding at the right and bottom edges. A text is judged by its
// box, not by its measured letters, and an item that is neither rect nor text makes std::get
// throw.
bool InCanvas(const gfx::UiItem& item) {
  const auto inside = [](qor::engine::Vec2 p, qor::engine::Vec2 s) {
    return p.x >= 0 && p.y >= 0 && p.x + s.x <= gfx::kCanvasWidth + 0.5f && p.y + s.y <= gfx::kCanvasHeight + 0.5f;
  };
  if (const auto* rect = std::get_if<gfx::UiRect>(&item)) return inside(rect->position, rect->size);
  const auto& text = std::get<gfx::UiText>(item);
  return inside(text.position, text.boxSize);
}

TEST(ScreenMessageItems, APanelSaysItAllInsideTheCanvasAndStays) {
  const std::string error = "data/levels.json: level 3, stage 2: field 'enemies': more than the look's spawn points";
  const ScreenMessage panel = ScreenMessage::Panel("Qor cannot start", error);
  std::vector<gfx::UiItem> items;
  // The huge times here and in Over show that no passing of time ends a panel.
  panel.AddItems(Font(), 1e6, items);
  EXPECT_FALSE(panel.Over(1e9));
  ASSERT_FALSE(items.empty());
  const auto* dim = std::get_if<gfx::UiRect>(&items.front());
  ASSERT_NE(dim, nullptr);
  EXPECT_EQ(dim->size.x, gfx::kCanvasWidth) << "the panel covers the whole window";
  EXPECT_EQ(dim->size.y, gfx::kCanvasHeight);
  std::string said;
  // The space between pieces keeps words of neighbouring texts apart for the searches below. The
  // error may be wrapped at any character, so it alone is searched with spaces removed.
  for (const gfx::UiText* text : Texts(items)) said += text->text + " ";
  EXPECT_NE(said.find("Qor cannot start"), std::string::npos);
  EXPECT_NE(said.find("Press any key or tap to close"), std::string::npos);
  EXPECT_NE(WithoutSpaces(said).find(WithoutSpaces(error)), std::string::npos) << said;
  for (const gfx::UiItem& item : items) EXPECT_TRUE(InCanvas(item));
}

TEST(ScreenMessageItems, ANoticeStandsItsTimeFadingAtTheEnd) {
  // Shown from 2.0 for 10 seconds, the notice ends at 12.0.
  const ScreenMessage notice = ScreenMessage::Notice("save: the save was moved to save.db.unreadable-1", 2.0, 10);
  // The result -1 stands for no text at all, which no real alpha can be mistaken for.
  auto alphaAt = [&](double now) {
    std::vector<gfx::UiItem> items;
    notice.AddItems(Font(), now, items);
    const auto texts = Texts(items);
    return texts.empty() ? -1.0f : texts.front()->color.a;
  };
  EXPECT_FLOAT_EQ(alphaAt(2.0), 1);
  EXPECT_FLOAT_EQ(alphaAt(10.5), 1);
  // Half a second before the end the alpha is one half, while at 10.5 it was still full: the fade
  // fits into the last second.
  EXPECT_NEAR(alphaAt(11.5), 0.5f, 1e-3);
  EXPECT_FALSE(notice.Over(11.9));
  EXPECT_TRUE(notice.Over(12.0));
  EXPECT_EQ(alphaAt(12.0), -1.0f) << "nothing is drawn once it is over";
  std::vector<gfx::UiItem> items;
  notice.AddItems(Font(), 3, items);
  for (const gfx::UiItem& item : items) EXPECT_TRUE(InCanvas(item));
  const auto* strip = std::get_if<gfx::UiRect>(&items.front());
  ASSERT_NE(strip, nullptr);
  EXPECT_LT(strip->position.y + strip->size.y, gfx::kCanvasHeight / 3) << "a notice leaves the game in view";
}

TEST(ScreenMessageDrawn, APanelShowsOverAnEmptyFrame) {
  // The final 0 keeps a driver already set in the environment. This must run before the renderer
  // is created, since SDL reads the variable when its video starts.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  gfx::RendererResult created = gfx::Renderer::CreateOffscreen(270, 480, gfx::RendererOptions{0});
  if (!created.renderer) GTEST_SKIP() << created.error;
  gfx::Renderer& renderer = *created.renderer;
  gfx::RenderFrame frame;
  ScreenMessage::Panel("Qor cannot start", "save: cannot open /tmp/x: it is a folder").AddItems(*renderer.GetFont(), 0, frame.ui);
  renderer.Draw(frame);
  qor::test::RgbaImage image;
  ASSERT_TRUE(renderer.ReadPixels(image.rgba, image.width, image.height));
  // Dark around the panel, the panel's colour inside, and light text on it.
  const qor::test::Pixel corner = image.At(2, 2);
  EXPECT_LT(corner.r + corner.g + corner.b, 80);
  int bright = 0, panel = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const qor::test::Pixel p = image.At(x, y);
      bright += p.r > 200 && p.g > 200 && p.b > 200;
      // The small colour distance admits slight blending with what lies behind the panel.
      panel += p.DistanceTo({40, 46, 72}) < 12;
    }
  // A twentieth of 270 by 480 is 6480 pixels.
  EXPECT_GT(panel, image.width * image.height / 20);
  EXPECT_GT(bright, 200) << "no text";
}

}  // namespace
