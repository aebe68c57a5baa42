#pragma once
// The `qor` executable's commands. Each returns the process exit code.

#include <cstdint>
#include <string>
#include <vector>

#include "app/game.h"

namespace Qor::App {

// Options every command shares.
struct CommonOptions {
  std::string savePath;  // empty: the user's data folder
  uint64_t seed = 1;
  std::string switchUrl;
  bool log = false;
};

// The options as a game start takes them: the save in the user's data folder unless given, and
// the network reached only when a switch address was given (or always, for the window).
GameOptions ToGameOptions(const CommonOptions& common, bool online);
// The same for the headless tools (sim, drive): without --save they play on a fresh in-memory
// save, so a run is repeatable for its seed and never touches the player's own progress.
GameOptions ToHeadlessOptions(const CommonOptions& common);
// The commands' games keep the catalogue's verdict and the navigation bakes in the user's cache
// folder (tests and benchmarks start theirs without one); ToGameOptions already does this.
void KeepInCacheFolder(GameOptions& options);

// The exit code of a run whose progress never reached the disk.
inline constexpr int kExitProgressNotSaved = 5;

// The end of a command's run: closes the game's save. When written values never reached the
// disk it says `progress not saved: <cause>` on stderr and returns kExitProgressNotSaved, unless
// the run had failed already (exitCode not 0); otherwise it returns exitCode.
int EndRun(Game& game, int exitCode);

struct PlayOptions {
  int frames = 0;  // quit after this many frames; 0: play until the window is closed
  std::string audioFile;  // also write the mix to this WAV file; empty: none
};
struct SimOptions {
  int levels = 3;
  bool quiet = false;  // no progress bar
};
struct ShotOptions {
  std::string times = "2,6,12";  // game seconds, comma separated
  std::string outDir = "shots";
  int width = 540, height = 960;
  std::string audioFile;  // the mix of the run up to the last time, as a WAV file; empty: none
  int level = 1;          // the level the run starts at; past the first, the tutorial is done too
  bool idle = false;      // press nothing: the game as a new player first sees it
  std::vector<int> army;  // empty, or the warriors and archers the save starts with
  int upgrades = 0;       // past 0, both upgrades' level on the save the run starts from
};
struct BalanceOptions {
  int levels = 0;  // results per run
  int seeds = 0;   // seeds 1 to this
  std::string policies;  // comma separated; empty: every policy
  std::string ads = "off";  // off, on or both
  std::string outDir;
  int jobs = 0;  // 0: one per core
  std::string catalogueFile;  // empty: the shipped catalogue
  bool noPlots = false;
  bool quiet = false;  // no progress bar
};
// One run of the report, in a process of its own (the hidden `balance-worker` command).
struct BalanceWorkerOptions {
  std::string policy;
  uint64_t seed = 1;
  bool ads = false;
  int results = 0;
  std::string catalogueFile;
};
struct ServeOptions {
  int port = 8080;
  std::string answerFile;
  std::string bind = "127.0.0.1";
};

int RunPlay(const CommonOptions& common, const PlayOptions& play);
int RunSim(const CommonOptions& common, const SimOptions& sim);
int RunDrive(const CommonOptions& common);
int RunShot(const CommonOptions& common, const ShotOptions& shot);
int RunSwitchServe(const ServeOptions& serve);
// `args` is the command line after the program name, for the report's record.
int RunBalance(const BalanceOptions& balance, const std::string& args);
int RunBalanceWorker(const BalanceWorkerOptions& worker);

}  // namespace Qor::App
