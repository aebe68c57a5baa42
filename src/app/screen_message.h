#pragma once
// A message for the player drawn over whatever the window shows, with the game's font: a panel
// that stays until the player dismisses it (a start that failed: there is no game to go on to),
// or a notice strip at the top that fades out after a while as the game goes on (a save that
// could not be read was set aside). What the message says is also on stderr; this is for a
// player who started the game from an icon and has no terminal.

#include <string>
#include <string_view>
#include <vector>

#include "platform/font.h"
#include "platform/render_frame.h"
#include "platform/renderer.h"

namespace Qor::App {

class ScreenMessage {
 public:
  enum class Kind { Panel, Notice };
  static constexpr double kNoticeSeconds = 10;  // a notice is up this long, the last second fading
  static constexpr size_t kMaxPanelLines = 16;
  static constexpr size_t kMaxNoticeLines = 8;

  static ScreenMessage Panel(std::string title, std::string text);
  // Shown from `shownAt` (seconds on the caller's clock) for `seconds`.
  static ScreenMessage Notice(std::string text, double shownAt, double seconds = kNoticeSeconds);

  Kind GetKind() const { return kind_; }
  const std::string& Text() const { return text_; }
  // Whether a notice's time is up; a panel is never over by itself.
  bool Over(double now) const;
  // Appends the canvas items that draw the message at `now`; nothing once it is over.
  void AddItems(const qor::engine::gfx::Font& font, double now, std::vector<qor::engine::gfx::UiItem>& out) const;

  // `text` in lines no wider than `width` canvas px at `pixelHeight`: broken at spaces, and inside
  // a word (a long path) only where the word alone is too wide. At most `maxLines`; when the text
  // needs more, the last line kept ends in "...". Line breaks in the text are kept.
  static std::vector<std::string> WrapLines(const qor::engine::gfx::Font& font, std::string_view text, float pixelHeight,
                                            float width, size_t maxLines);

 private:
  ScreenMessage(Kind kind, std::string title, std::string text, double shownAt, double seconds)
      : kind_(kind), title_(std::move(title)), text_(std::move(text)), shownAt_(shownAt), seconds_(seconds) {}

  Kind kind_;
  std::string title_;
  std::string text_;
  double shownAt_ = 0;
  double seconds_ = 0;
};

// Shows `message` alone in the window until the window is closed, a key goes down or the pointer
// taps; when `maxFrames` is not 0, for at most that many frames (a scripted run).
void ShowUntilDismissed(qor::engine::gfx::Renderer& renderer, const ScreenMessage& message, int maxFrames);

}  // namespace Qor::App
