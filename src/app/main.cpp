// qor: the game in a window by default; headless tools as subcommands.
#include <CLI/CLI.hpp>

#include "app/balance_policy.h"
#include "app/commands.h"

// Declares the command line, parses it once and hands over to one command. The options are bound
// to the local structs by reference and are filled in only during the parse, so the structs have
// to live until then and must not be read earlier. The chosen command's result becomes the exit
// code.
int main(int argc, char** argv) {
  using namespace Qor::App;
  CLI::App app{"Qor: lead an army of warriors and archers through stage after stage."};
  // No subcommand is allowed and means play; two at once are refused.
  app.require_subcommand(0, 1);
  CommonOptions common;
  // One set of common options serves the commands that call this. The help text is a parameter
  // because the default save differs from command to command.
  auto addCommon = [&common](CLI::App* command, const char* saveHelp = "save file (default: the user's data folder)") {
    command->add_option("--save", common.savePath, saveHelp);
    command->add_option("--seed", common.seed, "random seed");
    command->add_option("--switch-url", common.switchUrl,
                        "remote switch address format, {} standing for the app number");
    command->add_flag("--log", common.log, "turn the log on");
  };
  PlayOptions playOptions;
  auto addPlay = [&addCommon, &playOptions](CLI::App* command) {
    addCommon(command);
    command->add_option("--frames", playOptions.frames, "quit after this many frames (default: when the window closes)")
        ->check(CLI::PositiveNumber);
    command->add_option("--audio", playOptions.audioFile, "also write the sound to this WAV file");
  };
  // Puts the play options on the program itself, so `qor --frames 10` works without naming `play`.
  // Both places fill the same structs, and `qor --seed 5 sim` passes the seed on to sim too.
  addPlay(&app);

  CLI::App* play = app.add_subcommand("play", "play in a window (the default)");
  addPlay(play);

  SimOptions sim;
  CLI::App* simCommand = app.add_subcommand("sim", "autoplay a campaign headless and print a summary");
  addCommon(simCommand, "save file (default: a fresh save in memory)");
  simCommand->add_option("--levels", sim.levels, "levels to play")->check(CLI::Range(1, 100000));
  simCommand->add_flag("--quiet", sim.quiet, "no progress bar");

  CLI::App* drive = app.add_subcommand("drive", "headless automation over JSON lines on stdin/stdout");
  addCommon(drive, "save file (default: a fresh save in memory)");

  ShotOptions shot;
  // Taken as text and split after the parse, since WxH is one argument that holds two numbers.
  std::string size;
  CLI::App* shotCommand = app.add_subcommand("shot", "render moments of a scripted battle to PNG files");
  addCommon(shotCommand);
  shotCommand->add_option("--at", shot.times, "game times in seconds, comma separated");
  shotCommand->add_option("--out", shot.outDir, "output folder");
  shotCommand->add_option("--size", size, "image size WxH (default 540x960)");
  shotCommand->add_option("--audio", shot.audioFile, "write the sound of the run, up to the last time, to this WAV file");
  shotCommand->add_option("--level", shot.level, "start at this level, on a save with the ones before won (default 1)")
      ->check(CLI::Range(1, 1000000));
  shotCommand->add_flag("--idle", shot.idle, "press nothing: the game as a new player first sees it");
  // The comma splits "30,20" into the two values that are expected. The range applies to each
  // number by itself; the sum is not tested here.
  shotCommand->add_option("--army", shot.army, "start with this many warriors and archers, e.g. 30,20 (55 at most in all)")
      ->delimiter(',')
      ->expected(2)
      ->check(CLI::Range(0, 55));
  shotCommand->add_option("--upgrades", shot.upgrades, "start with both upgrades at this level")->check(CLI::Range(1, 1000));

  BalanceOptions balance;
  CLI::App* balanceCommand =
      app.add_subcommand("balance", "play the campaign with scripted players and write a balance report");
  balanceCommand->add_option("--levels", balance.levels, "results (victories and defeats) per run")
      ->required()
      ->check(CLI::Range(1, 100000));
  balanceCommand->add_option("--seeds", balance.seeds, "seeds per policy and ads setting (seeds 1 to K)")
      ->required()
      ->check(CLI::Range(1, 1000));
  // The list in the help comes from BalancePolicy, so it follows the policies that exist.
  balanceCommand->add_option("--policies", balance.policies,
                             "comma separated, of: " + BalancePolicy::Names() + " (default: all)");
  balanceCommand->add_option("--ads", balance.ads, "monetisation: off, on or both (default: off)")
      ->check(CLI::IsMember({"off", "on", "both"}));
  balanceCommand->add_option("--out", balance.outDir, "folder for the report")->required();
  balanceCommand->add_option("--jobs", balance.jobs, "runs at once (default: one per core)")->check(CLI::Range(1, 1024));
  balanceCommand->add_option("--catalogue", balance.catalogueFile, "level catalogue (default: data/levels.json)")
      ->check(CLI::ExistingFile);
  balanceCommand->add_flag("--no-plots", balance.noPlots, "write the data and the page without plots");
  balanceCommand->add_flag("--quiet", balance.quiet, "no progress bar");

  // One run of the report in a process of its own; started by `qor balance` only.
  BalanceWorkerOptions worker;
  CLI::App* workerCommand = app.add_subcommand("balance-worker", "");
  // An empty group name keeps the command out of the help while it can still be called.
  workerCommand->group("");
  workerCommand->add_option("--policy", worker.policy)->required();
  workerCommand->add_option("--seed", worker.seed)->required();
  workerCommand->add_option("--ads", worker.ads)->required();
  // The same range as --levels of `balance`, which also counts results per run; the two limits
  // belong together.
  workerCommand->add_option("--results", worker.results)->required()->check(CLI::Range(1, 100000));
  workerCommand->add_option("--catalogue", worker.catalogueFile);

  ServeOptions serve;
  CLI::App* serveCommand = app.add_subcommand("switch-serve", "serve a remote switch answer over HTTP");
  serveCommand->add_option("--port", serve.port, "port (0: any free one, printed at start)")->check(CLI::Range(0, 65535));
  // The file is checked by the command itself, which says what a path that is no file is.
  serveCommand->add_option("--answer", serve.answerFile, "file with the JSON answer (at most 64 KiB)")->required();
  serveCommand->add_option("--bind", serve.bind, "address to listen on");

  // Returns from main on a bad command line and also after --help, so the code below sees only
  // options that passed their checks.
  CLI11_PARSE(app, argc, argv);

  // Without --size the width and height keep the defaults of ShotOptions. Only `shot` fills this
  // text, so other commands skip the block.
  if (!size.empty()) {
    // Both numbers must be read: "540" alone yields one and is refused. Each side may be 16 to
    // 8192, both included.
    if (std::sscanf(size.c_str(), "%dx%d", &shot.width, &shot.height) != 2 || shot.width < 16 || shot.height < 16 ||
        shot.width > 8192 || shot.height > 8192) {
      std::fprintf(stderr, "qor shot: --size wants WxH, for example 540x960\n");
      return 2;
    }
  }
  // At most one subcommand can have been parsed, so the order of these tests does not matter.
  if (simCommand->parsed()) return RunSim(common, sim);
  if (drive->parsed()) return RunDrive(common);
  if (shotCommand->parsed()) return RunShot(common, shot);
  if (serveCommand->parsed()) return RunSwitchServe(serve);
  if (balanceCommand->parsed()) {
    std::string args;
    // Rebuilds the command line for the report without the program's name: "balance --levels 50
    // ...". The space goes in front of each argument after the first.
    for (int i = 1; i < argc; ++i) args += (i > 1 ? " " : "") + std::string(argv[i]);
    return RunBalance(balance, args);
  }
  if (workerCommand->parsed()) return RunBalanceWorker(worker);
  // Reached for `play` and for no subcommand alike; both have filled the same playOptions.
  return RunPlay(common, playOptions);
}
