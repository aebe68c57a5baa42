#include "app/commands.h"

#include <cstdio>

namespace Qor::App {

int RunShot(const CommonOptions&, const ShotOptions&) {
  std::fprintf(stderr, "qor: this command is not built yet\n");
  return 1;
}

}  // namespace Qor::App
