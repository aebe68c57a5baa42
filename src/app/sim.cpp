#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "app/campaign.h"
#include "app/commands.h"

namespace Qor::App {

namespace {

constexpr int kBarWidth = 30;  // characters

// One line on stderr, redrawn in place after each level.
void DrawProgress(const CampaignSummary& s, int wanted) {
  const int filled = wanted > 0 ? kBarWidth * s.levelsPlayed / wanted : kBarWidth;
  const std::string bar = std::string(filled, '#') + std::string(kBarWidth - filled, '.');
  std::fprintf(stderr, "\r[%s] %d/%d levels (won %d, lost %d), %d coins ", bar.c_str(), s.levelsPlayed, wanted, s.won,
               s.lost, s.coins);
  std::fflush(stderr);
}

void PrintSummary(const CampaignSummary& s, double wallSeconds) {
  std::fputs(fmt::format("levels     {} played: {} won, {} lost (levels won in total: {})\n"
                         "battles    {}, {} stages cleared on the way\n"
                         "coins      {}\n"
                         "army       {} warriors, {} archers; warrior level {}, archer level {}\n"
                         "shop       {} coin purchases, {} videos watched\n"
                         "game time  {:.1f} s\n"
                         "wall time  {:.2f} s\n",
                         s.levelsPlayed, s.won, s.lost, s.completedLevels, s.battles, s.stagesCleared, s.coins,
                         s.warriors, s.archers, s.warriorLevel + 1, s.archerLevel + 1, s.coinPurchases,
                         s.videosWatched, s.gameSeconds, wallSeconds)
                 .c_str(),
             stdout);
}

}  // namespace

int RunSim(const CommonOptions& common, const SimOptions& sim) {
  const auto wallStart = std::chrono::steady_clock::now();
  Game::StartResult started = Game::Start(ToHeadlessOptions(common));
  if (!started.game) {
    std::fprintf(stderr, "qor sim: the game could not start: %s\n", started.error.c_str());
    return 1;
  }
  // The bar redraws one line in place, which only reads well on a terminal.
  const bool showProgress = !sim.quiet && isatty(STDERR_FILENO);
  Campaign campaign(*started.game);
  const CampaignSummary summary = campaign.Play(sim.levels, showProgress ? Campaign::Progress(DrawProgress) : nullptr);
  if (showProgress) std::fputc('\n', stderr);
  const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  PrintSummary(summary, wallSeconds);
  if (!summary.error.empty()) {
    std::fprintf(stderr, "qor sim: stopped after %d of %d levels: %s\n", summary.levelsPlayed, sim.levels,
                 summary.error.c_str());
    return EndRun(*started.game, 3);
  }
  return EndRun(*started.game, 0);
}

}  // namespace Qor::App
