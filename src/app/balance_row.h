#pragma once
// One row of the balance report: one level as one scripted player (policy, ads setting, seed)
// played it, from the end of the previous level's last result to the end of its own. The same
// table of columns names the CSV header, writes the CSV cells and carries a row from a worker
// process to the report as one JSON object, so the three never disagree.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace Qor::App {

// How a row's level ended.
namespace RowResult {
inline constexpr const char* kWon = "won";
inline constexpr const char* kWall = "wall";    // 30 defeats in a row: the run stopped here
inline constexpr const char* kOpen = "open";    // the run's results ran out before a victory
inline constexpr const char* kError = "error";  // the run got stuck here
}  // namespace RowResult

struct BalanceRow {
  std::string policy;
  std::string ads = "off";
  int64_t seed = 0;
  int64_t level = 0;           // 1 + levels won before it
  int64_t catalogueLevel = 0;  // 1-based; after the catalogue's end a level is drawn anew each try
  std::string result;
  int64_t attempts = 0;  // results: the defeats, and the victory when won
  int64_t battles = 0;
  int64_t stages = 0;  // of the level (ordinary and final)
  int64_t kills = 0;
  int64_t coinsWin = 0, coinsKills = 0, coinsDefeats = 0, coinsOut = 0, coinsHeld = 0;
  std::optional<int64_t> nextPrice;
  int64_t purchases = 0, firstTripPurchases = 0, videos = 0, interstitials = 0;
  int64_t warriors = 0, archers = 0, warriorLevel = 0, archerLevel = 0;
  int64_t enemyLevel = 0;
  int64_t boss = 0;                       // 0 or 1
  std::optional<double> worstAlive;       // percent, the victory's attempt only
  std::optional<int64_t> worstStage;      // 1-based
  std::optional<int64_t> tutorialArcher;  // 0 or 1, on the row where the tutorial first asked
  double fightSeconds = 0, waitSeconds = 0;

  bool Won() const { return result == RowResult::kWon; }
  bool operator==(const BalanceRow&) const = default;
};

struct BalanceColumn {
  using Field = std::variant<std::string BalanceRow::*, int64_t BalanceRow::*, double BalanceRow::*,
                             std::optional<int64_t> BalanceRow::*, std::optional<double> BalanceRow::*>;
  const char* name;
  Field field;
};
const std::vector<BalanceColumn>& BalanceColumns();

std::string CsvHeader();                     // with its newline
std::string CsvLine(const BalanceRow& row);  // with its newline; an empty cell for "none"
nlohmann::json ToJson(const BalanceRow& row);
// Nothing when a column is missing or of the wrong type.
std::optional<BalanceRow> RowFromJson(const nlohmann::json& object);

}  // namespace Qor::App
