#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "app/campaign.h"
#include "app/commands.h"

namespace Qor::App {

namespace {

// One line on stderr, redrawn in place after each level.
void DrawCampaignProgress(const CampaignSummary& s, int wanted) {
  std::fprintf(stderr, "\r%s", ProgressText(s, wanted).c_str());
  std::fflush(stderr);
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
  const CampaignSummary summary = campaign.Play(sim.levels, showProgress ? Campaign::Progress(DrawCampaignProgress) : nullptr);
  if (showProgress) std::fputc('\n', stderr);
  const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  std::fputs(SummaryText(summary, wallSeconds).c_str(), stdout);
  if (!summary.error.empty()) {
    std::fprintf(stderr, "qor sim: stopped after %d of %d levels: %s\n", summary.levelsPlayed, sim.levels,
                 summary.error.c_str());
    // A halted game could not go on (a level that cannot be laid out), which is not a stuck run.
    return EndRun(*started.game, started.game->Halted() ? 1 : 3);
  }
  return EndRun(*started.game, 0);
}

}  // namespace Qor::App
