/*
 * Turns the JSON text of the catalogue into looks and levels, or into one error message and an
 * empty catalogue. The read functions take their values through a shared Reader, which keeps the
 * first fault; loops test it and stop, so half-read values are dropped at the end. Checks run from
 * cheap to dear: the shape and range of fields, then the number of looks and levels, then whether
 * the looks have room for the largest groups, and last the layout walk, run on several threads and
 * skipped when the memo vouches for the text.
 */
#include "content/catalogue.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "content/art.h"
#include "content/stage_look_check.h"
#include "platform/data_file.h"
#include "platform/json_record.h"

namespace Qor::Content {

namespace engine = qor::engine;
using nlohmann::json;

namespace {

// Levels are named as players count them, looks by their place in the file and their name.
std::string LevelWhere(size_t index) { return fmt::format("level {}", index + 1); }
// Unlike a level, a look keeps its zero-based index: the first level is "level 1", the first look
// "look 0 (name)".
std::string LookWhere(size_t index, const std::string& name) { return fmt::format("look {} ({})", index, name); }

// Collects the first fault, with where it was found.
class Reader {
 public:
  explicit Reader(std::string source) : source_(std::move(source)) {}
  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }
  // Once an error is held, further calls change nothing. Callers may therefore go on with the zero
  // or empty value they were given after a fault: whatever that value upsets later cannot replace
  // the message about its cause.
  void Fail(const std::string& where, const std::string& field, const std::string& what) {
    if (error_.empty()) error_ = fmt::format("{}: {}: field '{}': {}", source_, where, field, what);
  }

  int32_t Int(const json& object, const char* field, const std::string& where, int32_t limit = kMaxAmount) {
    const auto value = engine::GetInt(object, field);
    if (!value) {
      Fail(where, field, "missing or not an integer");
      return 0;
    }
    // The range is tested before the cast to int32_t, so a number too large for that type is
    // refused rather than cut down to one that looks valid. The limit itself passes.
    if (*value < 0 || *value > limit) {
      Fail(where, field, fmt::format("{} is out of range (0 to {})", *value, limit));
      return 0;
    }
    return static_cast<int32_t>(*value);
  }
  // Every point is an object in every stage of a level: a count fit for an army, not millions.
  int32_t Points(const json& object, const char* field, const std::string& where) {
    return Int(object, field, where, kMaxPoints);
  }
  // Metres within kMaxCoordinateMetres either way: a value past it (1e30, or one that is infinite
  // as a float) has no place on a stage.
  float Coordinate(const json& object, const char* field, const std::string& where) {
    return Metres(object, field, where, -kMaxCoordinateMetres, kMaxCoordinateMetres, false);
  }
  // A size in metres: a box of no size (or a negative one) would bake to nothing, or worse.
  float Size(const json& object, const char* field, const std::string& where) {
    return Metres(object, field, where, 0, kMaxSizeMetres, true);
  }
  engine::Color Colour(const json& object, const char* field, const std::string& where) {
    const json* array = engine::GetArray(object, field);
    // The size is tested before the elements are indexed; the order of these conditions matters,
    // since indexing a const json array past its end is undefined.
    if (!array || array->size() != 3 || !(*array)[0].is_number() || !(*array)[1].is_number() || !(*array)[2].is_number()) {
      Fail(where, field, "must be three numbers 0..1");
      return {};
    }
    float channels[3];
    for (size_t i = 0; i < 3; ++i) {
      const double value = (*array)[i].get<double>();
      // Written as "not inside the range" rather than "outside it", so that NaN, which fails both
      // comparisons, is refused too.
      if (!(value >= 0 && value <= kMaxColourChannel)) {
        Fail(where, field, fmt::format("channel {} is {}, out of range (0 to {})", i, value, kMaxColourChannel));
        return {};
      }
      channels[i] = static_cast<float>(value);
    }
    // Alpha is not read from the file: a look's colours are opaque.
    return {channels[0], channels[1], channels[2], 1};
  }
  std::pair<int32_t, int32_t> Pair(const json& value, const std::string& where, const std::string& field) {
    // A number written with a fraction does not count as an integer here, so [3.0, 2] is refused
    // although 3.0 is whole.
    if (!value.is_array() || value.size() != 2 || !value[0].is_number_integer() || !value[1].is_number_integer()) {
      Fail(where, field, "must be [warriors, archers], two integers");
      return {0, 0};
    }
    // A JSON integer beyond the int64_t range is held as unsigned and turns negative here,
    // 18446744073709551615 into -1, so the test for less than 0 below catches it.
    const int64_t w = value[0].get<int64_t>(), a = value[1].get<int64_t>();
    if (w < 0 || a < 0 || w > kMaxGroup || a > kMaxGroup) {
      Fail(where, field, fmt::format("counts must be 0 to {}", kMaxGroup));
      return {0, 0};
    }
    // With both counts at most kMaxGroup, callers can add them without overflow: the sum reaches
    // 2000 at most.
    return {static_cast<int32_t>(w), static_cast<int32_t>(a)};
  }

 private:
  // From `low` (or more than it, when `aboveLow`) up to `high`.
  float Metres(const json& object, const char* field, const std::string& where, float low, float high, bool aboveLow) {
    const auto value = engine::GetDouble(object, field);
    if (!value) {
      Fail(where, field, "missing or not a number");
      return 0;
    }
    // Compared as a double, before the narrowing to float. With aboveLow the lower bound itself is
    // refused: 0 is a valid coordinate but not a valid size. The upper bound passes in both cases.
    if (!((aboveLow ? *value > low : *value >= low) && *value <= high)) {
      Fail(where, field,
           aboveLow ? fmt::format("{} is out of range (more than {}, at most {} metres)", *value, low, high)
                    : fmt::format("{} is out of range ({} to {} metres)", *value, low, high));
      return 0;
    }
    return static_cast<float>(*value);
  }

  std::string source_;
  std::string error_;
};

// Reads the props of one list, ordinary or final as `field` says. The list must be there, but it
// may be empty. After a fault the result may hold a bad or partial entry, which is harmless
// because ParseCatalogue then clears the catalogue.
std::vector<PropPlacement> ReadProps(Reader& r, const json& look, const char* field, const std::string& where) {
  std::vector<PropPlacement> props;
  const json* list = engine::GetArray(look, field);
  if (!list) {
    r.Fail(where, field, "missing or not a list");
    return props;
  }
  for (size_t i = 0; i < list->size() && !r.Failed(); ++i) {
    const json& p = (*list)[i];
    const std::string at = fmt::format("{} {}[{}]", where, field, i);
    if (!p.is_object()) {
      r.Fail(at, field, "must be an object");
      continue;
    }
    // Braces evaluate their items from left to right, so with several bad fields x is reported
    // before z, and both before an unknown kind. A kind that is missing or not text becomes "" and
    // is told apart from an unknown name just below.
    props.push_back({engine::GetString(p, "kind").value_or(""), r.Coordinate(p, "x", at), r.Coordinate(p, "z", at)});
    if (props.back().kind.empty()) r.Fail(at, "kind", "missing or not text");
    else if (!Art::IsPropKind(props.back().kind))
      r.Fail(at, "kind", fmt::format("no prop named '{}' (known: {})", props.back().kind, Art::PropKinds()));
  }
  return props;
}

// Reads one look without regard to the levels; whether its points suffice is decided in
// CheckLooksFitLevels, once the largest groups are known.
StageLook ReadLook(Reader& r, const json& j, size_t index) {
  StageLook look;
  if (!j.is_object()) {
    r.Fail(fmt::format("look {}", index), "looks", "each look must be an object");
    return look;
  }
  // Looks are named where the game speaks of them: in every message, and when a level of one
  // cannot be laid out.
  look.name = engine::GetString(j, "name").value_or("");
  if (look.name.empty()) {
    r.Fail(fmt::format("look {}", index), "name", "missing or not text");
    return look;
  }
  const std::string where = LookWhere(index, look.name);
  look.ground = r.Colour(j, "ground", where);
  look.edge = r.Colour(j, "edge", where);
  look.obstacle = r.Colour(j, "obstacle", where);
  if (const json* list = engine::GetArray(j, "obstacles")) {
    for (size_t i = 0; i < list->size() && !r.Failed(); ++i) {
      const std::string at = fmt::format("{} obstacles[{}]", where, i);
      const json& o = (*list)[i];
      if (!o.is_object()) {
        r.Fail(at, "obstacles", "must be an object");
        continue;
      }
      // The order follows the members of ObstaclePlacement: x, z, then width, depth and height.
      // Swapping two of them would still compile, as they are all floats.
      look.obstacles.push_back(
          {r.Coordinate(o, "x", at), r.Coordinate(o, "z", at), r.Size(o, "w", at), r.Size(o, "d", at), r.Size(o, "h", at)});
    }
  } else {
    r.Fail(where, "obstacles", "missing or not a list");
  }
  look.props = ReadProps(r, j, "props", where);
  look.finalProps = ReadProps(r, j, "finalProps", where);
  look.enemyPoints = r.Points(j, "enemyPoints", where);
  look.finalEnemyPoints = r.Points(j, "finalEnemyPoints", where);
  look.playerPlaces = r.Points(j, "playerPlaces", where);
  // The negation asks whether a boolean could be read, not whether it is true: "bossPoint": false
  // passes. A look without the field has no boss point.
  if (j.contains("bossPoint") && !engine::GetBool(j, "bossPoint")) r.Fail(where, "bossPoint", "must be true or false");
  look.bossPoint = engine::GetBool(j, "bossPoint").value_or(false);
  return look;
}

// Reads one level. "stages", "final" and the three amounts are required, though "stages" may be an
// empty list; "boss" may be left out or null.
LevelEntry ReadLevel(Reader& r, const json& j, size_t index) {
  const std::string where = LevelWhere(index);
  LevelEntry level;
  if (!j.is_object()) {
    r.Fail(where, "levels", "each level must be an object");
    return level;
  }
  const json* stages = engine::GetArray(j, "stages");
  if (!stages) r.Fail(where, "stages", "missing or not a list");
  // Counted before any is read: a level of thousands of stages would bake a field no phone holds.
  if (stages && stages->size() > static_cast<size_t>(kMaxOrdinaryStages))
    r.Fail(where, "stages", fmt::format("{} ordinary stages; a level has 0 to {}", stages->size(), kMaxOrdinaryStages));
  for (size_t i = 0; stages && i < stages->size() && !r.Failed(); ++i) {
    const std::string field = fmt::format("stages[{}]", i);
    // The pair is read as warriors first, then archers: [3, 2] gives w = 3, a = 2, the order
    // StagePlan is filled in below.
    const auto [w, a] = r.Pair((*stages)[i], where, field);
    if (!r.Failed() && w + a < 1) r.Fail(where, field, "an ordinary stage needs at least one enemy, or it never ends");
    level.stages.push_back({w, a});
  }
  const auto final = j.find("final");
  if (final == j.end()) r.Fail(where, "final", "missing");
  else std::tie(level.finalWarriors, level.finalArchers) = r.Pair(*final, where, "final");
  // Null and a missing field both leave level.boss empty, which stands for no boss throughout.
  if (const auto boss = j.find("boss"); boss != j.end() && !boss->is_null()) {
    if (!boss->is_string()) r.Fail(where, "boss", "must be a template name or null");
    else level.boss = boss->get<std::string>();
    // An empty string in the file fails here as an unknown name, so it cannot pass for "no boss".
    if (!r.Failed() && level.boss != kBossTemplateName)
      r.Fail(where, "boss", fmt::format("no boss template named '{}' (known: {})", level.boss, kBossTemplateName));
  }
  // A boss alone is enough: [0, 0] passes with a boss and is refused without one.
  if (!r.Failed() && level.finalWarriors + level.finalArchers < 1 && level.boss.empty())
    r.Fail(where, "final", "the final stage needs at least one enemy or a boss, or it never ends");
  level.enemyLevel = r.Int(j, "enemyLevel", where);
  level.rewardWin = r.Int(j, "rewardWin", where);
  level.rewardLose = r.Int(j, "rewardLose", where);
  return level;
}

// The first level whose stages hold `count` enemies (ordinary ones, or the final one).
size_t LevelPlacing(const Catalogue& c, int32_t count, bool final) {
  // Callers pass a largest group that exceeds a look's point count, hence at least 1, so some
  // level matches and the 0 at the end is not reached from them.
  for (size_t i = 0; i < c.levels.size(); ++i) {
    const LevelEntry& l = c.levels[i];
    if (final && l.finalWarriors + l.finalArchers == count) return i;
    for (const StagePlan& s : l.stages)
      if (!final && s.warriors + s.archers == count) return i;
  }
  return 0;
}

// Compares each look with the most demanding group of all levels, not just of the levels that
// would show it. For example, a stage of [8, 4] needs 12 enemy points from every look, and a
// single boss anywhere requires a boss point in every look.
void CheckLooksFitLevels(Reader& r, const Catalogue& c) {
  const int32_t ordinary = c.LargestOrdinaryGroup();
  const int32_t final = c.LargestFinalGroup();
  bool anyBoss = false;
  for (const LevelEntry& l : c.levels) anyBoss = anyBoss || !l.boss.empty();
  for (size_t i = 0; i < c.looks.size() && !r.Failed(); ++i) {
    const StageLook& look = c.looks[i];
    const std::string where = LookWhere(i, look.name);
    if (look.enemyPoints < ordinary)
      r.Fail(where, "enemyPoints", fmt::format("{} spawn points, but {} places {} enemies on a stage", look.enemyPoints,
                                               LevelWhere(LevelPlacing(c, ordinary, false)), ordinary));
    else if (look.finalEnemyPoints < final)
      r.Fail(where, "finalEnemyPoints", fmt::format("{} spawn points, but {} places {} enemies on its final stage",
                                                    look.finalEnemyPoints, LevelWhere(LevelPlacing(c, final, true)), final));
    else if (look.playerPlaces < kLargestArmy)
      r.Fail(where, "playerPlaces", fmt::format("{} places, but the army reaches {}", look.playerPlaces, kLargestArmy));
    else if (anyBoss && !look.bossPoint)
      r.Fail(where, "bossPoint", "levels with a boss need a boss point on the final stage");
  }
}

// Every look is laid out once, as the levels use it, and walked. The looks are independent and
// nearly all the time goes to their bakes, so they are checked side by side, on as many threads
// as there are cores; the first refused look in the file is the one reported.
void CheckLooksArePlayable(Reader& r, const Catalogue& c) {
  LookUse use;
  // The conditional picks which flag to set: a level without ordinary stages sets finalAlone, one
  // with them sets ordinaryStages. Both can end up true, and the walk is told of both.
  for (const LevelEntry& l : c.levels) (l.stages.empty() ? use.finalAlone : use.ordinaryStages) = true;
  const size_t count = c.looks.size();
  // One slot per look, sized before the threads start. A worker writes just the slots whose index
  // it drew, so the vector needs no lock; the Reader is not touched until the threads have joined.
  std::vector<std::optional<LookFault>> faults(count);
  // Post-increment on the atomic hands each index to one worker. A thread that drew a quick look
  // simply takes the next one, so slow looks do not hold up a fixed share.
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < count; i = next++) faults[i] = CheckStageLook(c.looks[i], use);
  };
  // hardware_concurrency may return 0 when the count is unknown; the calling thread still counts
  // as one.
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> helpers;
  // The + 1 is the calling thread, which works as well: 8 cores and 5 looks start 4 helpers, one
  // core starts none.
  try {
    while (helpers.size() + 1 < std::min(cores, count)) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // No thread to be had: the ones running, and this one, do the rest.
  }
  work();
  // The join has to come before the faults are read and before this function returns, since the
  // workers hold references to its locals.
  for (std::thread& helper : helpers) helper.join();
  // Going through the slots in file order makes the message the same on each run, whichever thread
  // finished first.
  for (size_t i = 0; i < count && !r.Failed(); ++i)
    if (const auto& fault = faults[i])
      r.Fail(LookWhere(i, c.looks[i].name) + (fault->item.empty() ? "" : " " + fault->item), fault->field, fault->what);
}

}  // namespace

// The largest sum of warriors and archers on one stage, not the sum of the largest of each: [3, 2]
// and [0, 7] give 7, not 10. Zero when no level has ordinary stages.
int32_t Catalogue::LargestOrdinaryGroup() const {
  int32_t most = 0;
  for (const LevelEntry& l : levels)
    for (const StagePlan& s : l.stages) most = std::max(most, s.warriors + s.archers);
  return most;
}

int32_t Catalogue::LargestFinalGroup() const {
  int32_t most = 0;
  // The boss stands on its own point, not on a spawn point.
  for (const LevelEntry& l : levels) most = std::max(most, l.finalWarriors + l.finalArchers);
  return most;
}

// Parses and checks a text already in memory; sourceName serves only to label messages.
CatalogueResult ParseCatalogue(const std::string& text, const std::string& sourceName, const engine::VerdictMemo& memo) {
  CatalogueResult result;
  Reader r(sourceName);
  json root;
  // A text that is not a JSON object leaves before the Reader is used, with the parser's own
  // reason.
  if (engine::JsonError why; !engine::ParseJsonObject(text, root, &why)) {
    result.error = fmt::format("{}: {}", sourceName, why.text);
    return result;
  }
  const json* looks = engine::GetArray(root, "looks");
  const json* levels = engine::GetArray(root, "levels");
  if (!looks) r.Fail("catalogue", "looks", "missing or not a list");
  if (!levels) r.Fail("catalogue", "levels", "missing or not a list");
  for (size_t i = 0; looks && i < looks->size() && !r.Failed(); ++i) result.catalogue.looks.push_back(ReadLook(r, (*looks)[i], i));
  for (size_t i = 0; levels && i < levels->size() && !r.Failed(); ++i)
    result.catalogue.levels.push_back(ReadLevel(r, (*levels)[i], i));
  if (!r.Failed() && static_cast<int32_t>(result.catalogue.looks.size()) < kMinLooks)
    r.Fail("catalogue", "looks", fmt::format("{} looks; the stage-look rotation needs {}", result.catalogue.looks.size(), kMinLooks));
  // Tested after the looks, so a file short of both is reported for its looks.
  if (!r.Failed() && static_cast<int32_t>(result.catalogue.levels.size()) < kMinLevels)
    r.Fail("catalogue", "levels",
           fmt::format("{} levels; at least {} are needed, since won campaigns replay levels {} and up",
                       result.catalogue.levels.size(), kMinLevels, kMinLevels));
  // These comparisons are cheap and run even for a text the memo knows. They come before the walk
  // so that a plain miscount is reported without baking a look.
  if (!r.Failed()) CheckLooksFitLevels(r, result.catalogue);
  // The memo is asked about the text itself, so a change of one space is enough to have the looks
  // walked again.
  if (!r.Failed() && !memo.Vouches(text)) {
    CheckLooksArePlayable(r, result.catalogue);
    result.looksWalked = true;
  }
  // Indices from kMinLooks on lie outside the rotation. They were still read and checked like the
  // others, so a fault in a look that is not shown refuses the file.
  for (size_t i = kMinLooks; !r.Failed() && i < result.catalogue.looks.size(); ++i)
    result.warnings.push_back(fmt::format("{}: look {} ({}): never shown; the stage-look rotation cycles through the first {}",
                                          sourceName, i, result.catalogue.looks[i].name, kMinLooks));
  result.ok = !r.Failed();
  result.error = r.Error();
  // No caller can go on with a half-read catalogue by ignoring `ok`: the lists are empty.
  if (!result.ok) result.catalogue = {};
  // A memo that cannot be written costs the next start its time, nothing else.
  if (result.ok && result.looksWalked) memo.Remember(text);
  return result;
}

CatalogueResult LoadCatalogue(const std::string& path, const engine::VerdictMemo& memo) {
  std::string text;
  // A read error is passed on as it came, and the memo is not consulted.
  if (std::string error = engine::ReadDataFile(path, text); !error.empty()) {
    CatalogueResult result;
    result.error = std::move(error);
    return result;
  }
  CatalogueResult result = ParseCatalogue(text, path, memo);
  for (const std::string& warning : result.warnings) std::fprintf(stderr, "qor: %s\n", warning.c_str());
  return result;
}

std::filesystem::path DefaultCatalogueCheckMemo() { return engine::DefaultCachePath("catalogue-check"); }
std::filesystem::path DefaultNavBakeStore() { return engine::DefaultCachePath("bakes"); }

// The environment variable wins over the directory of the same name compiled in as a macro. A
// variable set to nothing counts as unset; otherwise the path would begin at the root, as
// "/levels.json".
std::string DataPath(const std::string& file) {
  const char* dir = std::getenv("QOR_DATA_DIR");
  return std::string(dir && *dir ? dir : QOR_DATA_DIR) + "/" + file;
}

}  // namespace Qor::Content
