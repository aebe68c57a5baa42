#include "content/catalogue.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "content/art.h"
#include "platform/json_record.h"

namespace Qor::Content {

namespace engine = qor::engine;
using nlohmann::json;

namespace {

// Collects the first fault, with where it was found.
class Reader {
 public:
  explicit Reader(std::string source) : source_(std::move(source)) {}
  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }
  void Fail(const std::string& where, const std::string& field, const std::string& what) {
    if (error_.empty()) error_ = fmt::format("{}: {}: field '{}': {}", source_, where, field, what);
  }

  int32_t Int(const json& object, const char* field, const std::string& where, bool required = true, int32_t fallback = 0) {
    const auto value = engine::GetInt(object, field);
    if (!value) {
      if (required) Fail(where, field, "missing or not an integer");
      return fallback;
    }
    if (*value < 0 || *value > 1'000'000'000) {
      Fail(where, field, fmt::format("{} is out of range (0 to 1000000000)", *value));
      return fallback;
    }
    return static_cast<int32_t>(*value);
  }
  // Metres within `limit` either way: a value past it (1e30, or one that is infinite as a float)
  // would stretch the navigation bake over a field it cannot hold.
  // Every point is an object in every stage of a level: a count fit for an army, not millions.
  int32_t Points(const json& object, const char* field, const std::string& where) {
    const int32_t value = Int(object, field, where);
    if (!Failed() && value > kMaxPoints) {
      Fail(where, field, fmt::format("{} is out of range (0 to {})", value, kMaxPoints));
      return 0;
    }
    return value;
  }
  float Float(const json& object, const char* field, const std::string& where, float limit = kMaxPlacementMetres) {
    const auto value = engine::GetDouble(object, field);
    if (!value) {
      Fail(where, field, "missing or not a number");
      return 0;
    }
    if (!(*value >= -limit && *value <= limit)) {
      Fail(where, field, fmt::format("{} is out of range (-{} to {} metres)", *value, limit, limit));
      return 0;
    }
    return static_cast<float>(*value);
  }
  // A size in metres: a box of no size (or a negative one) would bake to nothing, or worse.
  float Size(const json& object, const char* field, const std::string& where) {
    const float value = Float(object, field, where);
    if (!Failed() && !(value > 0)) Fail(where, field, "must be more than 0 metres");
    return value;
  }
  engine::Color Colour(const json& object, const char* field, const std::string& where) {
    const json* array = engine::GetArray(object, field);
    if (!array || array->size() != 3 || !(*array)[0].is_number() || !(*array)[1].is_number() || !(*array)[2].is_number()) {
      Fail(where, field, "must be three numbers 0..1");
      return {};
    }
    return {(*array)[0].get<float>(), (*array)[1].get<float>(), (*array)[2].get<float>(), 1};
  }
  std::pair<int32_t, int32_t> Pair(const json& value, const std::string& where, const char* field) {
    if (!value.is_array() || value.size() != 2 || !value[0].is_number_integer() || !value[1].is_number_integer()) {
      Fail(where, field, "must be [warriors, archers], two integers");
      return {0, 0};
    }
    const int64_t w = value[0].get<int64_t>(), a = value[1].get<int64_t>();
    if (w < 0 || a < 0 || w > 1000 || a > 1000) {
      Fail(where, field, "counts must be 0 to 1000");
      return {0, 0};
    }
    return {static_cast<int32_t>(w), static_cast<int32_t>(a)};
  }

 private:
  std::string source_;
  std::string error_;
};

std::vector<PropPlacement> ReadProps(Reader& r, const json& look, const char* field, const std::string& where) {
  std::vector<PropPlacement> props;
  const json* list = engine::GetArray(look, field);
  if (!list) {
    r.Fail(where, field, "missing or not a list");
    return props;
  }
  for (size_t i = 0; i < list->size(); ++i) {
    const json& p = (*list)[i];
    const std::string at = fmt::format("{} {}[{}]", where, field, i);
    if (!p.is_object()) {
      r.Fail(at, field, "must be an object");
      continue;
    }
    props.push_back({engine::GetString(p, "kind").value_or(""), r.Float(p, "x", at), r.Float(p, "z", at)});
    if (props.back().kind.empty()) r.Fail(at, "kind", "missing or not text");
    else if (!Art::IsPropKind(props.back().kind))
      r.Fail(at, "kind", fmt::format("no prop named '{}' (known: {})", props.back().kind, Art::PropKinds()));
  }
  return props;
}

StageLook ReadLook(Reader& r, const json& j, size_t index) {
  const std::string where = fmt::format("look {}", index);
  StageLook look;
  if (!j.is_object()) {
    r.Fail(where, "looks", "each look must be an object");
    return look;
  }
  look.name = engine::GetString(j, "name").value_or(where);
  look.ground = r.Colour(j, "ground", where);
  look.edge = r.Colour(j, "edge", where);
  look.obstacle = r.Colour(j, "obstacle", where);
  if (const json* list = engine::GetArray(j, "obstacles")) {
    for (size_t i = 0; i < list->size(); ++i) {
      const std::string at = fmt::format("{} obstacles[{}]", where, i);
      const json& o = (*list)[i];
      if (!o.is_object()) {
        r.Fail(at, "obstacles", "must be an object");
        continue;
      }
      look.obstacles.push_back({r.Float(o, "x", at), r.Float(o, "z", at), r.Size(o, "w", at), r.Size(o, "d", at), r.Size(o, "h", at)});
    }
  } else {
    r.Fail(where, "obstacles", "missing or not a list");
  }
  look.props = ReadProps(r, j, "props", where);
  look.finalProps = ReadProps(r, j, "finalProps", where);
  look.enemyPoints = r.Points(j, "enemyPoints", where);
  look.finalEnemyPoints = r.Points(j, "finalEnemyPoints", where);
  look.playerPlaces = r.Points(j, "playerPlaces", where);
  look.bossPoint = engine::GetBool(j, "bossPoint").value_or(false);
  return look;
}

LevelEntry ReadLevel(Reader& r, const json& j, size_t index) {
  // Levels are named as players count them.
  const std::string where = fmt::format("level {}", index + 1);
  LevelEntry level;
  if (!j.is_object()) {
    r.Fail(where, "levels", "each level must be an object");
    return level;
  }
  const json* stages = engine::GetArray(j, "stages");
  if (!stages) r.Fail(where, "stages", "missing or not a list");
  for (size_t i = 0; stages && i < stages->size(); ++i) {
    const std::string field = fmt::format("stages[{}]", i);
    const auto [w, a] = r.Pair((*stages)[i], where, field.c_str());
    if (!r.Failed() && w + a < 1) r.Fail(where, field, "an ordinary stage needs at least one enemy, or it never ends");
    level.stages.push_back({w, a});
  }
  const auto final = j.find("final");
  if (final == j.end()) r.Fail(where, "final", "missing");
  else std::tie(level.finalWarriors, level.finalArchers) = r.Pair(*final, where, "final");
  if (const auto boss = j.find("boss"); boss != j.end() && !boss->is_null()) {
    if (!boss->is_string()) r.Fail(where, "boss", "must be a template name or null");
    else level.boss = boss->get<std::string>();
    if (!r.Failed() && level.boss != kBossTemplateName)
      r.Fail(where, "boss", fmt::format("no boss template named '{}' (known: {})", level.boss, kBossTemplateName));
  }
  if (!r.Failed() && level.finalWarriors + level.finalArchers < 1 && level.boss.empty())
    r.Fail(where, "final", "the final stage needs at least one enemy or a boss, or it never ends");
  level.enemyLevel = r.Int(j, "enemyLevel", where);
  level.rewardWin = r.Int(j, "rewardWin", where);
  level.rewardLose = r.Int(j, "rewardLose", where);
  return level;
}

void CheckLooksFitLevels(Reader& r, const Catalogue& c) {
  const int32_t ordinary = c.LargestOrdinaryGroup();
  const int32_t final = c.LargestFinalGroup();
  bool anyBoss = false;
  for (const LevelEntry& l : c.levels) anyBoss = anyBoss || !l.boss.empty();
  for (size_t i = 0; i < c.looks.size() && !r.Failed(); ++i) {
    const StageLook& look = c.looks[i];
    const std::string where = fmt::format("look {} ({})", i, look.name);
    if (look.enemyPoints < ordinary)
      r.Fail(where, "enemyPoints", fmt::format("{} spawn points, but a stage places {} enemies", look.enemyPoints, ordinary));
    else if (look.finalEnemyPoints < final)
      r.Fail(where, "finalEnemyPoints", fmt::format("{} spawn points, but a final stage places {} enemies", look.finalEnemyPoints, final));
    else if (look.playerPlaces < kLargestArmy)
      r.Fail(where, "playerPlaces", fmt::format("{} places, but the army reaches {}", look.playerPlaces, kLargestArmy));
    else if (anyBoss && !look.bossPoint)
      r.Fail(where, "bossPoint", "levels with a boss need a boss point on the final stage");
  }
}

}  // namespace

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

CatalogueResult ParseCatalogue(const std::string& text, const std::string& sourceName) {
  CatalogueResult result;
  Reader r(sourceName);
  json root;
  if (!engine::ParseJsonObject(text, root)) {
    result.error = fmt::format("{}: not a JSON object", sourceName);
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
  if (!r.Failed() && static_cast<int32_t>(result.catalogue.levels.size()) < kMinLevels)
    r.Fail("catalogue", "levels",
           fmt::format("{} levels; at least {} are needed, since won campaigns replay levels {} and up",
                       result.catalogue.levels.size(), kMinLevels, kMinLevels));
  if (!r.Failed()) CheckLooksFitLevels(r, result.catalogue);
  for (size_t i = kMinLooks; !r.Failed() && i < result.catalogue.looks.size(); ++i)
    result.warnings.push_back(fmt::format("{}: look {} ({}): never shown; the stage-look rotation cycles through the first {}",
                                          sourceName, i, result.catalogue.looks[i].name, kMinLooks));
  result.ok = !r.Failed();
  result.error = r.Error();
  return result;
}

CatalogueResult LoadCatalogue(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    CatalogueResult result;
    result.error = fmt::format("{}: cannot be read", path);
    return result;
  }
  std::ostringstream text;
  text << in.rdbuf();
  CatalogueResult result = ParseCatalogue(text.str(), path);
  for (const std::string& warning : result.warnings) std::fprintf(stderr, "qor: %s\n", warning.c_str());
  return result;
}

std::string DataPath(const std::string& file) {
  const char* dir = std::getenv("QOR_DATA_DIR");
  return std::string(dir && *dir ? dir : QOR_DATA_DIR) + "/" + file;
}

}  // namespace Qor::Content
