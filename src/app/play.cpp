#include "app/commands.h"

#include <cstdio>

namespace Qor::App {

int RunPlay(const CommonOptions& common) {
  // Until the window exists, play runs the headless campaign.
  return RunSim(common, SimOptions{});
}

}  // namespace Qor::App
