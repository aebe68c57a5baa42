#include "app/commands.h"

#include <cstdio>

namespace Qor::App {

int RunSim(const CommonOptions&, const SimOptions&) {
  std::fprintf(stderr, "qor: this command is not built yet\n");
  return 1;
}

}  // namespace Qor::App
