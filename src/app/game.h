#pragma once
// One run of the game: the process-wide values, the save store, the ad and social networks, the
// engine and the game scene. Every front end (the window, `qor sim`, `qor drive`, `qor shot`,
// tests and benchmarks) starts the game through this, so they all play the same game.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/game_scene.h"
#include "platform/engine.h"
#include "platform/in_process_ad_network.h"
#include "platform/save_store.h"
#include "platform/ui.h"

namespace Qor {

struct GameOptions {
  // Where progress is kept; empty keeps it in memory (tests, throwaway runs).
  std::string savePath;
  // Create the save's missing folders (the user's data folder); a save the player names must be
  // in a folder that exists.
  bool createSaveFolder = false;
  uint64_t seed = 1;
  // The remote switch's address format; empty means the shipped one from the settings file.
  std::string switchUrl;
  // Whether the start-up gate may reach the network. Headless tools stay offline unless given a
  // switch address, so a run never waits on a network it did not ask for.
  bool online = false;
  std::optional<double> switchTimeoutSeconds;  // the settings file's value when unset
  bool log = false;
  qor::engine::InProcessAdTiming adTiming{};
  // Our own in-process ad and social networks, new for every start. A port that installs real
  // ones (InstallAdNetwork / InstallSocialNetwork) before the start sets this to false.
  bool inProcessNetworks = true;
  std::string catalogueFile;  // empty: data/levels.json
  std::string settingsFile;   // empty: data/settings.json
  // Where a catalogue that passed its playability check is remembered, so that an unchanged one
  // is not baked again at the next start; empty checks it at every start.
  std::filesystem::path catalogueCheckMemo;
  // Where navigation bakes are kept between runs, so a level baked before loads its mesh; empty
  // bakes every level afresh.
  std::filesystem::path navBakeStore;
};

class Game {
 public:
  static constexpr double kFrameSeconds = 1.0 / 60.0;

  struct StartResult {
    std::unique_ptr<Game> game;
    std::string error;  // why the game could not start, when game is null
    // What the player should know though the game started (a save that could not be read was
    // set aside, and where it went). Already on stderr; a window shows them too.
    std::vector<std::string> notices;
  };
  // Reads the content and the settings, opens the save and loads the game scene.
  static StartResult Start(const GameOptions& options);
  ~Game();

  qor::engine::Engine& GetEngine() { return *engine_; }
  qor::engine::Scene& GetScene() { return engine_->GetScene(); }
  qor::engine::SaveStore& Save() { return *save_; }
  const Content::GameContent& Content() const { return *content_; }
  // The in-process ad network; only for starts with inProcessNetworks (tools and tests).
  qor::engine::InProcessAdNetwork& AdNetwork();
  const GameOptions& Options() const { return options_; }
  // Whether the start-up gate may reach the network, from the next Restart on: a page that is
  // driven by commands plays by the headless tools' rules from then, so its runs repeat.
  void SetOnlineFromRestart(bool online) { options_.online = online; }

  void Frame(double seconds = kFrameSeconds) { engine_->Tick(seconds); }
  // True once the game cannot go on (see Engine::Halt): frames do nothing any more, and the front
  // end ends the run with HaltReason.
  bool Halted() const { return engine_ && engine_->Halted(); }
  std::string HaltReason() const { return engine_ ? engine_->HaltReason() : std::string(); }
  // Runs frames of 1/60 s for `seconds` of game time.
  void Advance(double seconds);
  // Runs frames until `done` holds, `maxSeconds` pass or the game halts; whether it held.
  template <class Pred>
  bool AdvanceUntil(Pred done, double maxSeconds) {
    const double end = engine_->GetTime().time + maxSeconds;
    while (!done()) {
      if (engine_->GetTime().time >= end || Halted()) return false;
      Frame();
    }
    return true;
  }

  // Presses the button as a player would: the press acts in the next frame, which this runs.
  // The outcome says why a press was refused; a refused press runs no frame.
  qor::engine::PressOutcome Press(std::string_view handler);

  // A new process on the same save: process-wide values start over, the save is closed and
  // opened again, the networks are new and the scene loads afresh. Empty when it worked.
  std::string Restart();

  // Stores what the save holds pending now, whatever its retry wait. Empty when everything
  // written has reached the disk (always, for a save in memory); else why it has not.
  std::string FlushSave();
  // Ends the run: the engine's last frame, then the save's close. Empty when everything written
  // reached the disk; else why it never did. Nothing can be played after this.
  std::string CloseSave();

  // Puts every process-wide value back as a new process has it.
  static void ResetProcessState();

 private:
  Game() = default;
  std::string Boot();

  GameOptions options_;
  std::vector<std::string> notices_;  // of the last Boot
  std::shared_ptr<const Content::GameContent> content_;
  std::shared_ptr<qor::engine::SaveStore> save_;
  std::unique_ptr<qor::engine::Engine> engine_;
};

}  // namespace Qor
