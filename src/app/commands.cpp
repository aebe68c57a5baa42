/*
 * Turns the shared command line options into game options, and turns the result of closing the
 * save into an exit code.
 */
#include "app/commands.h"

#include <cstdio>

#include "content/catalogue.h"
#include "platform/sqlite_save_store.h"

namespace Qor::App {

GameOptions ToGameOptions(const CommonOptions& common, bool online) {
  GameOptions options;
  options.savePath = common.savePath.empty() ? qor::engine::DefaultSavePath().string() : common.savePath;
  // Only the default location has its folder created, not a path the user gave.
  options.createSaveFolder = common.savePath.empty();
  options.seed = common.seed;
  options.switchUrl = common.switchUrl;
  options.online = online || !common.switchUrl.empty();
  options.log = common.log;
  KeepInCacheFolder(options);
  return options;
}

void KeepInCacheFolder(GameOptions& options) {
  options.catalogueCheckMemo = Content::DefaultCatalogueCheckMemo();
  options.navBakeStore = Content::DefaultNavBakeStore();
}

GameOptions ToHeadlessOptions(const CommonOptions& common) {
  GameOptions options = ToGameOptions(common, false);
  // Puts back the path as given, since ToGameOptions replaced an empty one with the player's own
  // save.
  options.savePath = common.savePath;
  options.createSaveFolder = false;
  return options;
}

int EndRun(Game& game, int exitCode) {
  const std::string cause = game.CloseSave();
  if (cause.empty()) return exitCode;
  std::fprintf(stderr, "progress not saved: %s\n", cause.c_str());
  // A run that ended with 3 keeps 3; one that ended with 0 returns 5.
  return exitCode != 0 ? exitCode : kExitProgressNotSaved;
}

}  // namespace Qor::App
