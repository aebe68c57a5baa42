#pragma once
// The balance report's page, DIR/index.html: the run's settings and timings, the targets with
// pass or fail, the warnings, the plots and one line per run. Read from summary.json as written.

#include <string>

#include <nlohmann/json.hpp>

namespace Qor::App {

class BalancePage {
 public:
  // The page for a summary; `plotsMissing` says why the plots are absent (empty: they are there).
  static std::string Html(const nlohmann::json& summary, const std::string& plotsMissing);
};

}  // namespace Qor::App
