/*
 * Converts a report row to CSV text and to JSON and back, driven by one table that pairs a column
 * name with a pointer to the row's member. Writers and the reader walk that table and use
 * std::visit to pick the conversion for the member's type. Adding a column means adding a member
 * and a table entry; the entry's position sets its place in the CSV, while JSON is matched by
 * name.
 */
#include "app/balance_row.h"

#include <fmt/format.h>

namespace Qor::App {

using nlohmann::json;

namespace {

// Joins several lambdas into one visitor. Where both the generic lambda and one for an exact type
// fit, overload resolution takes the exact one.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Seconds and percentages to two decimals: finer than any decision the report makes.
std::string Cell(double value) { return fmt::format("{:.2f}", value); }
std::string Cell(int64_t value) { return std::to_string(value); }
// Quotes text that would break the line apart: a,b becomes "a,b", and a quote inside the text is
// doubled. Other text passes through unchanged.
std::string Cell(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}
template <class T>
std::string Cell(const std::optional<T>& value) {
  return value ? Cell(*value) : std::string();
}

// Checks the JSON type before converting, so a wrong type gives false instead of an exception. An
// integer column refuses 2.5, while a double column accepts a whole number such as 3.
template <class T>
bool Read(const json& cell, T& out) {
  if constexpr (std::is_same_v<T, std::string>) {
    if (!cell.is_string()) return false;
  } else if constexpr (std::is_same_v<T, int64_t>) {
    if (!cell.is_number_integer()) return false;
  } else {
    if (!cell.is_number()) return false;
  }
  out = cell.get<T>();
  return true;
}
// Null is a valid "none" here and clears the value; anything else must pass the check for the
// inner type, and on failure `out` keeps what it had.
template <class T>
bool Read(const json& cell, std::optional<T>& out) {
  if (cell.is_null()) {
    out.reset();
    return true;
  }
  T value{};
  if (!Read(cell, value)) return false;
  out = value;
  return true;
}

}  // namespace

const std::vector<BalanceColumn>& BalanceColumns() {
  static const std::vector<BalanceColumn> columns = {
      {"policy", &BalanceRow::policy},
      {"ads", &BalanceRow::ads},
      {"seed", &BalanceRow::seed},
      {"level", &BalanceRow::level},
      {"catalogue_level", &BalanceRow::catalogueLevel},
      {"result", &BalanceRow::result},
      {"attempts", &BalanceRow::attempts},
      {"battles", &BalanceRow::battles},
      {"stages", &BalanceRow::stages},
      {"kills", &BalanceRow::kills},
      {"coins_win", &BalanceRow::coinsWin},
      {"coins_kills", &BalanceRow::coinsKills},
      {"coins_defeats", &BalanceRow::coinsDefeats},
      {"coins_out", &BalanceRow::coinsOut},
      {"coins_held", &BalanceRow::coinsHeld},
      {"next_price", &BalanceRow::nextPrice},
      {"purchases", &BalanceRow::purchases},
      {"first_trip_purchases", &BalanceRow::firstTripPurchases},
      {"videos", &BalanceRow::videos},
      {"interstitials", &BalanceRow::interstitials},
      {"warriors", &BalanceRow::warriors},
      {"archers", &BalanceRow::archers},
      {"warrior_level", &BalanceRow::warriorLevel},
      {"archer_level", &BalanceRow::archerLevel},
      {"enemy_level", &BalanceRow::enemyLevel},
      {"boss", &BalanceRow::boss},
      {"worst_alive", &BalanceRow::worstAlive},
      {"worst_stage", &BalanceRow::worstStage},
      {"tutorial_archer", &BalanceRow::tutorialArcher},
      {"fight_seconds", &BalanceRow::fightSeconds},
      {"wait_seconds", &BalanceRow::waitSeconds},
  };
  return columns;
}

std::string CsvHeader() {
  std::string line;
  for (const BalanceColumn& column : BalanceColumns()) line += (line.empty() ? "" : ",") + std::string(column.name);
  return line + "\n";
}

std::string CsvLine(const BalanceRow& row) {
  std::string line;
  bool first = true;
  // A flag marks the first cell, as testing for an empty line would lose the comma after an empty
  // first cell.
  for (const BalanceColumn& column : BalanceColumns()) {
    if (!first) line += ',';
    first = false;
    line += std::visit([&row](auto member) { return Cell(row.*member); }, column.field);
  }
  return line + "\n";
}

json ToJson(const BalanceRow& row) {
  json object = json::object();
  // Plain members are assigned directly by the generic lambda; the two optional types need their
  // own, which write null for "none" so that the key is still present for RowFromJson.
  for (const BalanceColumn& column : BalanceColumns())
    std::visit(Overloaded{[&](auto member) { object[column.name] = row.*member; },
                          [&](std::optional<int64_t> BalanceRow::*member) {
                            object[column.name] = row.*member ? json(*(row.*member)) : json(nullptr);
                          },
                          [&](std::optional<double> BalanceRow::*member) {
                            object[column.name] = row.*member ? json(*(row.*member)) : json(nullptr);
                          }},
               column.field);
  return object;
}

std::optional<BalanceRow> RowFromJson(const json& object) {
  if (!object.is_object()) return std::nullopt;
  BalanceRow row;
  // Keys outside the table are ignored. One bad or absent column rejects the whole row, so a
  // half-filled row is not returned.
  for (const BalanceColumn& column : BalanceColumns()) {
    const auto cell = object.find(column.name);
    if (cell == object.end()) return std::nullopt;
    const bool read = std::visit([&](auto member) { return Read(*cell, row.*member); }, column.field);
    if (!read) return std::nullopt;
  }
  return row;
}

}  // namespace Qor::App
