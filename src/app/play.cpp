#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "app/commands.h"
#include "app/renderer_failure.h"
#include "app/scene_renderer.h"
#include "app/window_input.h"
#include "platform/audio_device.h"
#include "platform/renderer.h"
#include "platform/sound_bank.h"
#include "platform/sound_source.h"

namespace Qor::App {

namespace engine = qor::engine;
namespace gfx = qor::engine::gfx;

namespace {

constexpr int kWindowWidth = 540, kWindowHeight = 960;  // px; the canvas scales to any size
// Longest step of game time one frame may take: after a stall (a dragged window, a debugger)
// the game slows down rather than jumping ahead.
constexpr double kMaxFrameSeconds = 0.1;

// Sounds go to the device for as long as this lives; headless runs keep the silent default.
class SoundOutput {
 public:
  SoundOutput() : device_(engine::AudioDevice::Open()) {
    if (!device_) device_ = engine::AudioDevice::Silent();
    engine::AudioDevice* device = device_.get();
    engine::SoundSource::SetBackend([device](const std::string& sound, float pitch, float volume) {
      if (auto id = engine::FindSound(sound)) device->Play(*id, pitch, volume);
    });
  }
  ~SoundOutput() { engine::SoundSource::SetBackend(nullptr); }
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

 private:
  std::unique_ptr<engine::AudioDevice> device_;
};

}  // namespace

int RunPlay(const CommonOptions& common, const PlayOptions& play) {
  gfx::RendererResult created = gfx::Renderer::CreateWindow("Qor", kWindowWidth, kWindowHeight);
  if (!created.renderer) return ReportRendererFailure("qor play", created);
  gfx::Renderer& renderer = *created.renderer;

  Game::StartResult started = Game::Start(ToGameOptions(common, true));
  if (!started.game) {
    std::fprintf(stderr, "qor play: %s\n", started.error.c_str());
    return 1;
  }
  Game& game = *started.game;
  SoundOutput sound;
  SceneRenderer sceneRenderer(renderer);
  WindowInput windowInput;
  std::vector<gfx::WindowEvent> events;

  using Clock = std::chrono::steady_clock;
  Clock::time_point last = Clock::now();
  // Closing the window or the frame count ends the run; either way the save is closed after the
  // last frame's commit, and a run whose progress never reached the disk says so.
  for (int frame = 0; !renderer.PollQuit() && (play.frames == 0 || frame < play.frames); ++frame) {
    renderer.TakeEvents(events);
    windowInput.Apply(events, game.GetEngine().GetInput());
    const Clock::time_point frameStart = Clock::now();
    const double dt = std::clamp(std::chrono::duration<double>(frameStart - last).count(), 0.0, kMaxFrameSeconds);
    last = frameStart;
    game.Frame(dt);
    sceneRenderer.Render(game.GetScene());
    renderer.Present();
    // Vsync paces the loop at the display's rate; where it does not (some virtual displays),
    // the game's target frame rate does, so it never spins.
    const int rate = std::max(1, game.GetEngine().Settings().targetFrameRate);
    const auto period = std::chrono::duration<double>(1.0 / rate);
    const auto spent = Clock::now() - frameStart;
    if (spent < period) std::this_thread::sleep_for(period - spent);
  }
  return EndRun(game, 0);
}

}  // namespace Qor::App
