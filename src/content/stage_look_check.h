#pragma once
// Whether a stage look can be played on every level that uses it, checked once per look when the
// catalogue loads, with the navigation bake the level itself gets.
//
// A look is playable when each obstacle stands on its own stage, the stage bakes, and every
// player place is joined by a path to every enemy spawn point, to the boss point and to the player
// places of the stage after it. The bake is done on the smallest layouts the levels use, since a
// stage's walkable ground only grows with the stages around it (an obstacle stays on its stage):
// - an ordinary stage is always followed by another stage, so two stages in a row stand for every
//   level with ordinary stages (the first one for every ordinary stage, the way across for every
//   join, the second one for every final stage after an ordinary one);
// - a level without ordinary stages is its final stage alone.

#include <optional>
#include <string>

#include "content/catalogue.h"

namespace Qor::Content {

// Which layouts the catalogue's levels use.
struct LookUse {
  bool ordinaryStages = false;  // some level has an ordinary stage
  bool finalAlone = false;      // some level has none
};

// What makes a look unplayable: the item ("obstacles[2]", "ordinary stage", "final stage"), the
// look's field to mend and what is wrong.
struct LookFault {
  std::string item;
  std::string field;
  std::string what;
};

std::optional<LookFault> CheckStageLook(const StageLook& look, const LookUse& use);

}  // namespace Qor::Content
