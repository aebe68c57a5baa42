// qor: the game in a window by default; headless tools as subcommands.
#include <CLI/CLI.hpp>

#include "app/commands.h"

int main(int argc, char** argv) {
  using namespace Qor::App;
  CLI::App app{"Qor: lead an army of warriors and archers through stage after stage."};
  app.require_subcommand(0, 1);
  CommonOptions common;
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
  std::string size;
  CLI::App* shotCommand = app.add_subcommand("shot", "render moments of a scripted battle to PNG files");
  addCommon(shotCommand);
  shotCommand->add_option("--at", shot.times, "game times in seconds, comma separated");
  shotCommand->add_option("--out", shot.outDir, "output folder");
  shotCommand->add_option("--size", size, "image size WxH (default 540x960)");
  shotCommand->add_option("--audio", shot.audioFile, "write the sound of the run, up to the last time, to this WAV file");

  ServeOptions serve;
  CLI::App* serveCommand = app.add_subcommand("switch-serve", "serve a remote switch answer over HTTP");
  serveCommand->add_option("--port", serve.port, "port (0: any free one, printed at start)")->check(CLI::Range(0, 65535));
  // The file is checked by the command itself, which says what a path that is no file is.
  serveCommand->add_option("--answer", serve.answerFile, "file with the JSON answer (at most 64 KiB)")->required();
  serveCommand->add_option("--bind", serve.bind, "address to listen on");

  CLI11_PARSE(app, argc, argv);

  if (!size.empty()) {
    if (std::sscanf(size.c_str(), "%dx%d", &shot.width, &shot.height) != 2 || shot.width < 16 || shot.height < 16 ||
        shot.width > 8192 || shot.height > 8192) {
      std::fprintf(stderr, "qor shot: --size wants WxH, for example 540x960\n");
      return 2;
    }
  }
  if (simCommand->parsed()) return RunSim(common, sim);
  if (drive->parsed()) return RunDrive(common);
  if (shotCommand->parsed()) return RunShot(common, shot);
  if (serveCommand->parsed()) return RunSwitchServe(serve);
  return RunPlay(common, playOptions);
}
