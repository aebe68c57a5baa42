#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "app/commands.h"
#include "app/renderer_failure.h"
#include "app/scene_renderer.h"
#include "app/sound_output.h"
#include "content/screen_layout.h"
#include "core/save_keys.h"
#include "economy/purchase.h"
#include "platform/renderer.h"
#include "platform/ui.h"

namespace Qor::App {

namespace engine = qor::engine;
namespace gfx = qor::engine::gfx;

namespace {

constexpr double kMaxShotTime = 3600;  // game seconds
// The scripted run: coins from the development key, a bigger army, then start; every time the
// menu comes back the next battle starts, until the level is won or lost.
constexpr double kCoinsAt = 0.3, kShopAt = 0.5, kStartAt = 1.0;
constexpr double kMenuPause = 0.8;  // seconds the menu stays up before the next start
constexpr const char* kPurchases[] = {"BuyWarrior", "BuyWarrior", "BuyWarrior", "BuyWarrior", "BuyWarrior", "BuyWarrior",
                                      "BuyArcher",  "BuyArcher",  "BuyArcher",  "BuyArcher"};

bool ParseTimes(const std::string& text, std::vector<double>& times) {
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    char* end = nullptr;
    const double t = std::strtod(item.c_str(), &end);
    if (item.empty() || end == item.c_str() || *end != '\0' || !std::isfinite(t) || t < 0 || t > kMaxShotTime) return false;
    times.push_back(t);
  }
  std::sort(times.begin(), times.end());
  return !times.empty();
}

bool Shown(engine::Scene& scene, const char* name) {
  const engine::GameObject* object = scene.FindObjectByName(name);
  return object && object->ActiveInScene();
}

class ShotScript {
 public:
  explicit ShotScript(bool idle) : idle_(idle) {}

  // Queues this frame's presses; call before each frame.
  void Step(Game& game) {
    if (idle_) return;
    engine::Engine& engine = game.GetEngine();
    engine::Input& input = engine.GetInput();
    const double now = engine.GetTime().time;
    if (!coins_ && now >= kCoinsAt) {
      input.PressKey(engine::Key::E);
      coins_ = true;
    }
    if (now >= kShopAt && bought_ < std::size(kPurchases)) input.QueuePress(kPurchases[bought_++]);
    if (now < kStartAt) return;
    engine::Scene& scene = game.GetScene();
    if (!Shown(scene, Content::Screens::kMenu)) {
      menuSince_ = -1;
      return;
    }
    if (menuSince_ < 0) menuSince_ = now;
    if (now - menuSince_ >= (started_ ? kMenuPause : 0.0) &&
        engine::UiPresses::Check(scene, "StartBattleButton") == engine::PressOutcome::Pressed) {
      input.QueuePress("StartBattleButton");
      started_ = true;
      menuSince_ = -1;
    }
  }

 private:
  bool idle_;
  bool coins_ = false, started_ = false;
  size_t bought_ = 0;
  double menuSince_ = -1;
};

}  // namespace

int RunShot(const CommonOptions& common, const ShotOptions& shot) {
  std::vector<double> times;
  if (!ParseTimes(shot.times, times)) {
    std::fprintf(stderr, "qor shot: --at wants game times in seconds (0 to %.0f), comma separated, e.g. 2,6,12\n", kMaxShotTime);
    return 2;
  }
  if (shot.army.size() == 2 && shot.army[0] + shot.army[1] > kArmyCap) {
    std::fprintf(stderr, "qor shot: --army holds at most %d units in all\n", static_cast<int>(kArmyCap));
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(shot.outDir, ec);
  if (ec) {
    std::fprintf(stderr, "qor shot: cannot make the folder %s: %s\n", shot.outDir.c_str(), ec.message().c_str());
    return 1;
  }
  // No display is needed: SDL's offscreen driver gives a real GL ES context.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  gfx::RendererResult created = gfx::Renderer::CreateOffscreen(shot.width, shot.height);
  if (!created.renderer) return ReportRendererFailure("qor shot", created);
  gfx::Renderer& renderer = *created.renderer;

  // An in-memory save whatever --save says, so a shot never touches the player's progress.
  GameOptions options = ToHeadlessOptions(common);
  options.savePath.clear();
  Game::StartResult started = Game::Start(options);
  if (!started.game) {
    std::fprintf(stderr, "qor shot: %s\n", started.error.c_str());
    return 1;
  }
  Game& game = *started.game;
  if (shot.level > 1 || !shot.army.empty() || shot.upgrades > 0) {
    // The run starts from a save where the levels before were won and the guide was followed,
    // with the army and upgrades asked for: a later level's fights as a player would have them.
    game.Save().SetInt(SaveKeys::kCompletedLevels, shot.level - 1);
    game.Save().SetInt(SaveKeys::kTutorialDone, 1);
    if (shot.army.size() == 2) {
      game.Save().SetInt(SaveKeys::kWarriorCount, shot.army[0]);
      game.Save().SetInt(SaveKeys::kArcherCount, shot.army[1]);
    }
    if (shot.upgrades > 0) {
      game.Save().SetInt(SaveKeys::kWarriorLevel, shot.upgrades);
      game.Save().SetInt(SaveKeys::kArcherLevel, shot.upgrades);
    }
    game.Save().CommitFrame();
    if (const std::string error = game.Restart(); !error.empty()) {
      std::fprintf(stderr, "qor shot: %s\n", error.c_str());
      return 1;
    }
  }
  // Only with --audio is anything mixed: the shots alone stay as cheap as a headless run.
  SoundOutput::CreateResult sound = SoundOutput::Create({.wavFile = shot.audioFile});
  if (!sound.error.empty()) {
    std::fprintf(stderr, "qor shot: %s\n", sound.error.c_str());
    return 1;
  }
  SceneRenderer sceneRenderer(renderer);
  ShotScript script(shot.idle);
  for (double at : times) {
    while (game.GetEngine().GetTime().time + Game::kFrameSeconds / 2 < at && !game.Halted()) {
      script.Step(game);
      game.Frame();
      if (sound.output && !sound.output->Pump(game.GetEngine().GetTime().time)) {
        std::fprintf(stderr, "qor shot: %s\n", sound.output->Error().c_str());
        return 1;
      }
    }
    if (game.Halted()) {
      std::fprintf(stderr, "qor shot: %s\n", game.HaltReason().c_str());
      return 1;
    }
    sceneRenderer.Render(game.GetScene());
    const std::filesystem::path file = std::filesystem::path(shot.outDir) / fmt::format("shot-{:07.2f}s.png", at);
    if (const std::string error = renderer.SavePng(file); !error.empty()) {
      std::fprintf(stderr, "qor shot: %s\n", error.c_str());
      return 1;
    }
    std::printf("%s\n", file.string().c_str());
  }
  if (sound.output) {
    if (!sound.output->Finish()) {
      std::fprintf(stderr, "qor shot: %s\n", sound.output->Error().c_str());
      return 1;
    }
    std::printf("%s\n", shot.audioFile.c_str());
  }
  return 0;
}

}  // namespace Qor::App
