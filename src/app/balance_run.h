#pragma once
// One run of the balance report: a scripted player (a BalancePolicy) plays the autoplayer's
// campaign for a number of results and the run is written down level by level. Nothing here
// changes how the game plays: the shop is driven through its buttons, and every figure is read
// from what the game shows its own parts (wallet, stage manager, player army, battle controller,
// shop, tutorial, ad network) at the moments the campaign reports.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/balance_policy.h"
#include "app/balance_row.h"
#include "app/game.h"

namespace Qor::App {

class BalanceRun {
 public:
  // Defeats in a row on one level that stop a run: the player is stuck there.
  static constexpr int kWallDefeats = 30;

  struct Outcome {
    std::vector<BalanceRow> rows;
    int results = 0;
    std::string error;  // why the run stopped early (stuck, no menu); empty otherwise
  };
  using ResultDone = std::function<void(int resultsSoFar)>;
  using RowDone = std::function<void(const BalanceRow& row)>;

  // A game for a run: a fresh in-memory save unless the options name one; with ads, the save
  // carries the monetisation mark, so ads are on from the first frame as on every later start.
  static Game::StartResult StartGame(const GameOptions& options, bool ads);

  BalanceRun(Game& game, BalancePolicy policy) : game_(game), policy_(std::move(policy)) {}
  // Plays until `results` results, a wall or a stuck battle. Rows are handed to `rowDone` as
  // they close and returned together at the end.
  Outcome Play(int results, const ResultDone& resultDone = {}, const RowDone& rowDone = {});

 private:
  Game& game_;
  BalancePolicy policy_;
};

}  // namespace Qor::App
