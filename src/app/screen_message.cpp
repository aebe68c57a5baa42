/*
 * Turns a message into canvas items, either a panel over a dimmed canvas or a strip along the top,
 * and can run a small loop that shows one by itself. AddItems wraps the text with WrapLines, which
 * hands each paragraph to WrapParagraph and, through it, any word too wide for a line to
 * BreakWord; AddLines then makes one text item per line. Wrapping and drawing use the same font
 * and pixel height, so a box sized from the line count fits its text. The time is an argument and
 * nothing is animated in here, so a fading notice needs a fresh AddItems call each frame.
 */
#include "app/screen_message.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace Qor::App {

namespace engine = qor::engine;
namespace gfx = qor::engine::gfx;
using engine::Color;
using engine::Vec2;

namespace {

constexpr float kMargin = 24;                            // canvas px from the canvas edge to a panel
constexpr float kPadding = 28;                           // canvas px inside a panel
constexpr float kTitleHeight = 40, kTextHeight = 26, kHintHeight = 22;
constexpr float kMessageNoticeTextHeight = 22;
constexpr const char* kHint = "Press any key or tap to close";
constexpr double kFadeSeconds = 1;

const Color kDim = Color::Rgb(8, 10, 20, 0.94f);
const Color kPanel = Color::Rgb(40, 46, 72);
const Color kTitle = Color::Rgb(255, 206, 84);
const Color kText = Color::Rgb(240, 242, 250);
const Color kHintColour = Color::Rgb(170, 176, 200);
const Color kNoticeBack = Color::Rgb(70, 40, 20, 0.92f);

float Width(const gfx::Font& font, std::string_view text, float pixelHeight) { return font.MeasureText(text, pixelHeight).x; }

// Appends the pieces of `word` that each fit `width`, breaking after a '/' where one is near.
void BreakWord(const gfx::Font& font, std::string_view word, float pixelHeight, float width,
               std::vector<std::string>& lines) {
  while (!word.empty()) {
    // Starting at one byte rather than none makes each pass consume something, so the loop ends
    // even when the width is too small for a single character.
    size_t fit = 1;
    while (fit < word.size() && Width(font, word.substr(0, fit + 1), pixelHeight) <= width) ++fit;
    // A slash is near when the piece it leaves is at least half of what fits: with 20 bytes
    // fitting, a last slash at index 12 cuts after 13, while one at index 5 would leave only 6 and
    // the cut stays at 20.
    if (fit < word.size())
      if (const size_t slash = word.substr(0, fit).rfind('/'); slash != std::string_view::npos && slash + 1 >= fit / 2)
        fit = slash + 1;
    lines.emplace_back(word.substr(0, fit));
    word.remove_prefix(fit);
  }
}

// Fills each line with as many words as fit. Runs of spaces shrink to one, and a paragraph that is
// empty or all spaces adds no line.
void WrapParagraph(const gfx::Font& font, std::string_view paragraph, float pixelHeight, float width,
                   std::vector<std::string>& lines) {
  std::string line;
  size_t start = 0;
  while (start <= paragraph.size()) {
    size_t end = paragraph.find(' ', start);
    if (end == std::string_view::npos) end = paragraph.size();
    const std::string_view word = paragraph.substr(start, end - start);
    // Stepping past the space also ends the loop after the last word: for "a b", of size 3, start
    // goes 0, 2, 4.
    start = end + 1;
    if (word.empty()) continue;
    const std::string joined = line.empty() ? std::string(word) : line + " " + std::string(word);
    if (Width(font, joined, pixelHeight) <= width) {
      line = joined;
      continue;
    }
    // The line so far must go out before BreakWord appends its pieces, or they would land ahead of
    // it. The clear gives the moved-from string a known value again.
    if (!line.empty()) lines.push_back(std::move(line));
    line.clear();
    if (Width(font, word, pixelHeight) <= width) {
      line = std::string(word);
    } else {
      BreakWord(font, word, pixelHeight, width, lines);
      // The word's last piece starts the line the next word may join.
      line = std::move(lines.back());
      lines.pop_back();
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
}

// Items for lines of text, one per line from `top`, aligned in a box of `width` at `left`.
float AddLines(const gfx::Font& font, const std::vector<std::string>& lines, float left, float top, float width,
               float pixelHeight, Color colour, gfx::TextAlign align, std::vector<gfx::UiItem>& out) {
  const float advance = font.LineAdvance(pixelHeight);
  for (const std::string& line : lines) {
    gfx::UiText text;
    text.text = line;
    text.position = {left, top};
    text.boxSize = {width, advance};
    text.pixelHeight = pixelHeight;
    text.color = colour;
    text.align = align;
    out.push_back(std::move(text));
    top += advance;
  }
  // The y just below the last line, from which a caller stacks its next block; with no lines it is
  // `top` unchanged.
  return top;
}

gfx::UiRect Rect(Vec2 position, Vec2 size, Color colour, float cornerRadius = 0) {
  gfx::UiRect rect;
  rect.position = position;
  rect.size = size;
  rect.color = colour;
  rect.cornerRadius = cornerRadius;
  return rect;
}

}  // namespace

// The zero times are unused, as Over looks at the clock for a notice only.
ScreenMessage ScreenMessage::Panel(std::string title, std::string text) {
  return ScreenMessage(Kind::Panel, std::move(title), std::move(text), 0, 0);
}

ScreenMessage ScreenMessage::Notice(std::string text, double shownAt, double seconds) {
  return ScreenMessage(Kind::Notice, {}, std::move(text), shownAt, seconds);
}

// The end is exclusive: shown at 5 for 10 seconds, a notice is over at exactly 15. A `now` before
// shownAt does not hide it.
bool ScreenMessage::Over(double now) const { return kind_ == Kind::Notice && now >= shownAt_ + seconds_; }

std::vector<std::string> ScreenMessage::WrapLines(const gfx::Font& font, std::string_view text, float pixelHeight,
                                                  float width, size_t maxLines) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    WrapParagraph(font, text.substr(start, end - start), pixelHeight, width, lines);
    start = end + 1;
  }
  // A maxLines of 0 means no limit.
  if (lines.size() > maxLines && maxLines > 0) {
    lines.resize(maxLines);
    // Shortens the last kept line until the dots fit beside it; if even the dots are too wide,
    // they stand alone.
    std::string& last = lines.back();
    while (!last.empty() && Width(font, last + "...", pixelHeight) > width) last.pop_back();
    last += "...";
  }
  return lines;
}

void ScreenMessage::AddItems(const gfx::Font& font, double now, std::vector<gfx::UiItem>& out) const {
  if (Over(now)) return;
  const float panelWidth = gfx::kCanvasWidth - 2 * kMargin;
  const float textWidth = panelWidth - 2 * kPadding;
  if (kind_ == Kind::Panel) {
    const auto titleLines = WrapLines(font, title_, kTitleHeight, textWidth, 2);
    const auto lines = WrapLines(font, text_, kTextHeight, textWidth, kMaxPanelLines);
    const float gap = kTextHeight;
    // This sum has to mirror the stacking below: padding, title, gap, text, gap, hint, padding. A
    // block added to one and not the other would spill out of the panel or leave a hole.
    const float height = 2 * kPadding + titleLines.size() * font.LineAdvance(kTitleHeight) + gap +
                         lines.size() * font.LineAdvance(kTextHeight) + gap + font.LineAdvance(kHintHeight);
    // Centred, but a panel taller than the canvas allows keeps its top at the margin, so the title
    // stays in view and the overflow goes off the bottom.
    const float top = std::max(kMargin, (gfx::kCanvasHeight - height) / 2);
    out.push_back(Rect({0, 0}, {gfx::kCanvasWidth, gfx::kCanvasHeight}, kDim));
    out.push_back(Rect({kMargin, top}, {panelWidth, height}, kPanel, 18));
    const float left = kMargin + kPadding;
    float y = AddLines(font, titleLines, left, top + kPadding, textWidth, kTitleHeight, kTitle, gfx::TextAlign::Center, out);
    y = AddLines(font, lines, left, y + gap, textWidth, kTextHeight, kText, gfx::TextAlign::Left, out);
    AddLines(font, {kHint}, left, y + gap, textWidth, kHintHeight, kHintColour, gfx::TextAlign::Center, out);
    return;
  }
  // Here `left` is the seconds remaining. With 7 left the clamp holds alpha at 1; with 0.75 left
  // it is 0.75.
  const double left = shownAt_ + seconds_ - now;
  const float alpha = static_cast<float>(std::clamp(left / kFadeSeconds, 0.0, 1.0));
  const auto lines = WrapLines(font, text_, kMessageNoticeTextHeight, textWidth, kMaxNoticeLines);
  // Half the padding above and below, 14 px each, while the sides keep the full 28 that textWidth
  // allows for.
  const float height = 2 * (kPadding / 2) + lines.size() * font.LineAdvance(kMessageNoticeTextHeight);
  out.push_back(Rect({kMargin, kMargin}, {panelWidth, height}, Faded(kNoticeBack, alpha), 14));
  AddLines(font, lines, kMargin + kPadding, kMargin + kPadding / 2, textWidth, kMessageNoticeTextHeight, Faded(kText, alpha),
           gfx::TextAlign::Left, out);
}

void ShowUntilDismissed(gfx::Renderer& renderer, const ScreenMessage& message, int maxFrames) {
  const gfx::Font* font = renderer.GetFont();
  if (font == nullptr) return;
  gfx::RenderFrame frame;
  // The items are built once, for time 0, and the same frame is drawn on every pass, so a notice
  // shown this way would not fade.
  message.AddItems(*font, 0, frame.ui);
  std::vector<gfx::WindowEvent> events;
  constexpr auto kFrame = std::chrono::milliseconds(16);
  for (int shown = 0; maxFrames == 0 || shown < maxFrames; ++shown) {
    if (renderer.PollQuit()) return;
    renderer.TakeEvents(events);
    for (const gfx::WindowEvent& e : events)
      if (e.kind == gfx::WindowEvent::Kind::KeyDown || e.kind == gfx::WindowEvent::Kind::PointerUp) return;
    const auto start = std::chrono::steady_clock::now();
    renderer.Draw(frame);
    renderer.Present();
    // Vsync paces the loop where the display has it; elsewhere this keeps it from spinning.
    const auto spent = std::chrono::steady_clock::now() - start;
    // A frame that took 5 ms sleeps the other 11; one that took 16 or more does not sleep.
    if (spent < kFrame) std::this_thread::sleep_for(kFrame - spent);
  }
}

}  // namespace Qor::App
