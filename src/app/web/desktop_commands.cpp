// The commands the web build leaves out: the window, the offscreen renderer and the switch
// server need the desktop's libraries, and the balance report starts processes. Each says so and
// ends with an exit code of its own, as a command line the executable cannot read does.
#include <cstdio>

#include "app/commands.h"

namespace Qor::App {

namespace {
constexpr int kExitNotInThisBuild = 2;

int NotInThisBuild(const char* command, const char* why) {
  std::fprintf(stderr, "qor %s: not in the web build (%s); the desktop build has it\n", command, why);
  return kExitNotInThisBuild;
}
}  // namespace

int RunPlay(const CommonOptions&, const PlayOptions&) { return NotInThisBuild("play", "the page plays the game"); }
int RunShot(const CommonOptions&, const ShotOptions&) { return NotInThisBuild("shot", "it draws offscreen with GL"); }
int RunSwitchServe(const ServeOptions&) { return NotInThisBuild("switch-serve", "it listens on a socket"); }
int RunBalance(const BalanceOptions&, const std::string&) {
  return NotInThisBuild("balance", "it runs its campaigns in processes of their own");
}
int RunBalanceWorker(const BalanceWorkerOptions&) { return NotInThisBuild("balance-worker", "it is started by balance"); }

}  // namespace Qor::App
