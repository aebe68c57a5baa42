/*
 * Starts, runs, restarts and closes one game. Start loads and checks the content, then Boot resets
 * the process-wide values, reads the settings, opens the save, installs the networks and builds
 * the engine with its scene, in that order. Restart drops the engine and boots again from the
 * options and content the object kept. Failures come back as texts, with empty meaning success.
 * The engine is destroyed before the save is closed, so what it writes while ending still finds an
 * open store.
 */
#include "app/game.h"

#include <cmath>

#include "content/catalogue.h"
#include "content/content_check.h"
#include "core/scene_services.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/memory_save_store.h"
#include "platform/navigation.h"
#include "platform/random.h"
#include "platform/sqlite_save_store.h"
#include "screens/tutorial.h"
#include "startup/ad_manager.h"
#include "startup/analytics_starter.h"
#include "startup/app_flags.h"
#include "startup/startup_gate.h"
#include "startup/startup_settings.h"

namespace Qor {

namespace engine = qor::engine;

Game::StartResult Game::Start(const GameOptions& options) {
  StartResult result;
  const std::string catalogueFile = options.catalogueFile.empty() ? Content::DataPath("levels.json") : options.catalogueFile;
  Content::CatalogueResult catalogue = Content::LoadCatalogue(catalogueFile, engine::VerdictMemo(options.catalogueCheckMemo));
  if (!catalogue.ok) {
    result.error = catalogue.error;
    return result;
  }
  if (std::string error = Content::CheckContentNames(); !error.empty()) {
    result.error = std::move(error);
    return result;
  }
  // The constructor is private, so make_unique could not call it. If Boot fails, this pointer
  // destroys the half-built game, which closes a save already opened.
  std::unique_ptr<Game> game(new Game());
  game->options_ = options;
  game->content_ = Content::MakeGameContent(std::move(catalogue.catalogue));
  if (std::string error = game->Boot(); !error.empty()) {
    result.error = std::move(error);
    return result;
  }
  // Must come before the next line, which leaves the local pointer null.
  result.notices = std::move(game->notices_);
  result.game = std::move(game);
  return result;
}

Game::~Game() {
  engine_.reset();
  // There is no store when Boot failed before it opened one.
  if (save_) save_->Close();
}

// Boot calls this first: run later, it would wipe the settings and the log flag that Boot puts in
// place.
void Game::ResetProcessState() {
  SceneServices::ResetForNewProcess();
  Tutorial::ResetForNewProcess();
  AppFlags::ResetForNewProcess();
  StartupGate::ResetForNewProcess();
  AdManager::ResetForNewProcess();
  AnalyticsStarter::ResetForNewProcess();
  StartupSettings::Current() = StartupSettings{};
  engine::Audio::ResetForNewProcess();
}

std::string Game::Boot() {
  ResetProcessState();
  notices_.clear();
  StartupSettings& settings = StartupSettings::Current();
  const std::string settingsFile = options_.settingsFile.empty() ? Content::DataPath("settings.json") : options_.settingsFile;
  if (std::string error = LoadStartupSettings(settingsFile, settings); !error.empty()) return error;
  // Applied after the file is loaded, so the options win over its values.
  if (!options_.switchUrl.empty()) {
    settings.CheckAddressFormat = options_.switchUrl;
    settings.checkAddressOrigin = "--switch-url";
  }
  if (options_.switchTimeoutSeconds) settings.requestTimeoutSeconds = *options_.switchTimeoutSeconds;
  settings.networkMode = options_.online ? engine::NetworkMode::Online : engine::NetworkMode::Offline;
  AppFlags::LogEnabled = options_.log;
  engine::Log::SetEnabled(options_.log);
  engine::Random::Seed(options_.seed);
  engine::NavMesh::KeepBakesIn(options_.navBakeStore);

  // An existing memory store is kept, so progress in memory survives a Restart, just as a file
  // would.
  if (options_.savePath.empty()) {
    if (!save_) save_ = std::make_shared<engine::MemorySaveStore>();
  } else {
    auto opened = engine::SqliteSaveStore::Open(options_.savePath, {.createFolders = options_.createSaveFolder});
    // No store means the start fails. A save that was set aside still gives a store, so the game
    // starts and the player gets a notice.
    if (!opened.store) return opened.message.empty() ? "the save could not be opened: " + options_.savePath : opened.message;
    if (opened.outcome == engine::SqliteSaveStore::OpenOutcome::SetAside) notices_.push_back(opened.message);
    save_ = std::move(opened.store);
  }

  if (options_.inProcessNetworks) {
    engine::InstallAdNetwork(std::make_unique<engine::InProcessAdNetwork>(options_.adTiming));
    engine::InstallSocialNetwork(std::make_unique<engine::InProcessSocialNetwork>());
  }
  engine_ = std::make_unique<engine::Engine>(save_, std::vector<engine::SceneRecipe>{Content::GameSceneRecipe(content_)});
  // Has to wait until the engine exists, but comes before the scene loads. The pointer is null
  // when the installed ad network is not the in-process one.
  if (engine::InProcessAdNetwork* ads = engine::InProcessAds()) ads->AttachTo(*engine_);
  engine_->LoadSceneNow(0);
  // The first level could not be laid out: the start is refused like a bad data file.
  if (engine_->Halted()) return engine_->HaltReason();
  return {};
}

engine::InProcessAdNetwork& Game::AdNetwork() { return *engine::InProcessAds(); }

// Rounds to whole frames, so 0.5 s runs 30. It does not stop early on a halt, as the remaining
// frames then do nothing.
void Game::Advance(double seconds) {
  const int frames = static_cast<int>(std::llround(seconds / kFrameSeconds));
  for (int i = 0; i < frames; ++i) Frame();
}

// The check comes before the press is queued, so a refused press leaves nothing behind for a later
// frame. The outcome returned is that of the check, not of what the frame did.
engine::PressOutcome Game::Press(std::string_view handler) {
  const engine::PressOutcome outcome = engine::UiPresses::Check(GetScene(), handler);
  if (outcome != engine::PressOutcome::Pressed) return outcome;
  engine_->GetInput().QueuePress(std::string(handler));
  Frame();
  return outcome;
}

namespace {
// What is still pending decides, not the last error: an old error with nothing left to store
// counts as success.
std::string UnstoredCause(const engine::SaveStore& save) {
  if (!save.HasPendingChanges()) return {};
  return save.LastError().empty() ? "the values could not be stored" : save.LastError();
}
}  // namespace

std::string Game::FlushSave() {
  if (!save_) return {};
  save_->CommitNow();
  return UnstoredCause(*save_);
}

std::string Game::CloseSave() {
  engine_.reset();
  if (!save_) return {};
  save_->Close();
  return UnstoredCause(*save_);
}

// A save on disk is closed and let go before Boot opens the same path again. If Boot then fails,
// the game may be left without an engine, so callers must not play on after an error.
std::string Game::Restart() {
  engine_.reset();
  if (!options_.savePath.empty()) {
    save_->Close();
    save_.reset();
  }
  return Boot();
}

}  // namespace Qor
