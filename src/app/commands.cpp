#include "app/commands.h"

#include "platform/sqlite_save_store.h"

namespace Qor::App {

GameOptions ToGameOptions(const CommonOptions& common, bool online) {
  GameOptions options;
  options.savePath = common.savePath.empty() ? qor::engine::DefaultSavePath().string() : common.savePath;
  options.seed = common.seed;
  options.switchUrl = common.switchUrl;
  options.online = online || !common.switchUrl.empty();
  options.log = common.log;
  return options;
}

GameOptions ToHeadlessOptions(const CommonOptions& common) {
  GameOptions options = ToGameOptions(common, false);
  options.savePath = common.savePath;
  return options;
}

}  // namespace Qor::App
