#include <cstdio>
#include <iostream>
#include <string>

#include "app/commands.h"
#include "app/drive_session.h"

namespace Qor::App {

namespace {

bool Blank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

// Reads one line, keeping at most one byte more than a command may have: an endless line costs
// no memory, and what is kept is still refused as too long.
bool ReadLine(std::istream& in, std::string& line) {
  line.clear();
  char c = 0;
  bool any = false;
  while (in.get(c)) {
    any = true;
    if (c == '\n') return true;
    if (line.size() <= kMaxDriveLineBytes) line.push_back(c);
  }
  return any;
}

}  // namespace

int RunDrive(const CommonOptions& common) {
  Game::StartResult started = Game::Start(ToHeadlessOptions(common));
  if (!started.game) {
    std::fprintf(stderr, "qor drive: the game could not start: %s\n", started.error.c_str());
    return 1;
  }
  DriveSession session(std::move(started.game));
  std::string line;
  // Blank lines are skipped; the end of stdin ends the session like quit.
  while (!session.Finished() && ReadLine(std::cin, line)) {
    if (Blank(line)) continue;
    const nlohmann::json answer = session.Handle(line);
    // Texts from the game or the line are valid UTF-8 by now; replace keeps a stray byte from
    // ever ending the session.
    std::cout << answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n' << std::flush;
  }
  if (session.GetGame().Halted()) std::fprintf(stderr, "qor drive: %s\n", session.GetGame().HaltReason().c_str());
  return EndRun(session.GetGame(), session.ExitCode());
}

}  // namespace Qor::App
