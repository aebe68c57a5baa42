#pragma once
// The balance report's plots: drawn by tools/balance_plots.py with matplotlib from the report's
// levels.csv and summary.json. When python3 cannot import matplotlib, Debian's
// python3-matplotlib is installed with apt-get (as root, or through sudo without a password).

#include <filesystem>
#include <string>
#include <vector>

namespace Qor::App {

class BalancePlots {
 public:
  struct Plot {
    const char* file;
    const char* caption;
  };
  // Every plot the script draws, in the page's order.
  static const std::vector<Plot>& All();

  // tools/balance_plots.py of the source tree, or where QOR_TOOLS_DIR points.
  static std::string ScriptPath();
  // Whether Debian's python3 imports matplotlib now.
  static bool Ready();
  // Empty when python3 imports matplotlib (installing it first when it is missing); otherwise
  // what to do about it.
  static std::string EnsureMatplotlib();
  // Draws every plot into `dir`, which holds the report's data files. Empty when it worked.
  static std::string Draw(const std::filesystem::path& dir);
};

}  // namespace Qor::App
