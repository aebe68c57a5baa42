#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "app/commands.h"
#include "app/renderer_failure.h"
#include "app/scene_renderer.h"
#include "app/screen_message.h"
#include "app/sound_output.h"
#include "app/window_input.h"
#include "platform/renderer.h"

namespace Qor::App {

namespace engine = qor::engine;
namespace gfx = qor::engine::gfx;

namespace {

constexpr int kWindowWidth = 540, kWindowHeight = 960;  // px; the canvas scales to any size
constexpr const char* kCannotStartTitle = "Qor cannot start";
// Longest step of game time one frame may take: after a stall (a dragged window, a debugger)
// the game slows down rather than jumping ahead.
constexpr double kMaxFrameSeconds = 0.1;

}  // namespace

int RunPlay(const CommonOptions& common, const PlayOptions& play) {
  gfx::RendererResult created = gfx::Renderer::CreateWindow("Qor", kWindowWidth, kWindowHeight);
  if (!created.renderer) return ReportRendererFailure("qor play", created);
  gfx::Renderer& renderer = *created.renderer;

  Game::StartResult started = Game::Start(ToGameOptions(common, true));
  if (!started.game) {
    std::fprintf(stderr, "qor play: %s\n", started.error.c_str());
    // Said in the window too: a player who started the game from an icon sees no terminal.
    ShowUntilDismissed(renderer, ScreenMessage::Panel(kCannotStartTitle, started.error), play.frames);
    return 1;
  }
  Game& game = *started.game;
  SoundOutput::CreateResult sound = SoundOutput::Create({.speaker = true, .wavFile = play.audioFile});
  if (!sound.error.empty()) {
    std::fprintf(stderr, "qor play: %s\n", sound.error.c_str());
    return 1;
  }
  SceneRenderer sceneRenderer(renderer);
  WindowInput windowInput;
  std::vector<gfx::WindowEvent> events;
  bool soundFailed = false;

  using Clock = std::chrono::steady_clock;
  const Clock::time_point playStart = Clock::now();
  Clock::time_point last = playStart;
  // Notices stand over the game for a while, on the wall clock, as the game goes on under them.
  std::vector<ScreenMessage> notices;
  for (std::string& text : started.notices) notices.push_back(ScreenMessage::Notice(std::move(text), 0));
  std::vector<gfx::UiItem> onTop;
  // Closing the window or the frame count ends the run; either way the save is closed after the
  // last frame's commit, and a run whose progress never reached the disk says so.
  for (int frame = 0; !renderer.PollQuit() && !game.Halted() && (play.frames == 0 || frame < play.frames); ++frame) {
    renderer.TakeEvents(events);
    windowInput.Apply(events, game.GetEngine().GetInput());
    const Clock::time_point frameStart = Clock::now();
    const double dt = std::clamp(std::chrono::duration<double>(frameStart - last).count(), 0.0, kMaxFrameSeconds);
    last = frameStart;
    game.Frame(dt);
    if (sound.output && !sound.output->Pump(game.GetEngine().GetTime().time) && !soundFailed) {
      std::fprintf(stderr, "qor play: %s; the game goes on\n", sound.output->Error().c_str());
      soundFailed = true;
    }
    const double shown = std::chrono::duration<double>(Clock::now() - playStart).count();
    std::erase_if(notices, [shown](const ScreenMessage& notice) { return notice.Over(shown); });
    onTop.clear();
    if (const gfx::Font* font = renderer.GetFont())
      for (const ScreenMessage& notice : notices) notice.AddItems(*font, shown, onTop);
    sceneRenderer.Render(game.GetScene(), onTop);
    renderer.Present();
    // Vsync paces the loop at the display's rate; where it does not (some virtual displays),
    // the game's target frame rate does, so it never spins.
    const int rate = std::max(1, game.GetEngine().Settings().targetFrameRate);
    const auto period = std::chrono::duration<double>(1.0 / rate);
    const auto spent = Clock::now() - frameStart;
    if (spent < period) std::this_thread::sleep_for(period - spent);
  }
  if (game.Halted()) {
    std::fprintf(stderr, "qor play: %s\n", game.HaltReason().c_str());
    return EndRun(game, 1);
  }
  return EndRun(game, 0);
}

}  // namespace Qor::App
