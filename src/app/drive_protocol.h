#pragma once
// The `qor drive` commands: one JSON object per line. Parsing is pure and total: any text gives
// either a command whose values are in range or an error text saying what was wrong, and never
// throws. Unknown commands and unknown members are refused, so a typo never passes silently.

#include <optional>
#include <string>
#include <string_view>

#include "app/game_probe.h"
#include "platform/ad_network.h"
#include "platform/input.h"

namespace Qor::App {

inline constexpr double kMaxAdvanceSeconds = 3600;  // one command runs at most an hour of game time
inline constexpr double kDefaultUntilSeconds = 60;
inline constexpr size_t kMaxDriveLineBytes = 64 * 1024;
inline constexpr size_t kMaxButtonNameBytes = 128;

enum class DriveCommandKind { Press, Key, Advance, Until, Ad, State, Restart, Quit };
enum class AdAction { Complete, Close, Fail, Ready, Unready };

struct DriveCommand {
  DriveCommandKind kind = DriveCommandKind::State;
  std::string button;                    // press: the handler's name
  qor::engine::Key key = qor::engine::Key::E;  // key
  double seconds = 0;                    // advance: game time; key: how long it stays held; until: the limit
  ProbeCondition what = ProbeCondition::Menu;  // until
  AdAction action = AdAction::Complete;  // ad
  qor::engine::AdFormat format = qor::engine::AdFormat::Rewarded;  // ad ready / unready
};

struct DriveParse {
  std::optional<DriveCommand> command;
  std::string error;  // why the line was refused, when command is empty
};

DriveParse ParseDriveCommand(std::string_view line) noexcept;

}  // namespace Qor::App
