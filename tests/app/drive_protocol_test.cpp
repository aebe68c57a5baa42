/*
 * Feeds single lines of text to ParseDriveCommand and checks both outcomes: a command with an
 * empty error, or no command and an error that says what was wrong. Two tables carry most of the
 * cases, one of lines to accept and one of lines to refuse, each entry paired with what must come
 * back. Further tests check the values inside a command and hold the error text to a short length
 * and valid UTF-8, even for very long or deeply nested input. The tests share no state, so cases
 * can be added in any order.
 */
#include "app/drive_protocol.h"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

namespace {

using Qor::App::AdAction;
using Qor::App::DriveCommandKind;
using Qor::App::ParseDriveCommand;
using Qor::App::ProbeCondition;
using qor::engine::AdFormat;
using qor::engine::Key;

// `seconds` stands for whichever time the command takes: "hold" for a key, "seconds" for an
// advance, "max_seconds" for an until. It stays 0 for commands that take none.
struct GoodLine {
  const char* line;
  DriveCommandKind kind;
  double seconds = 0;
};

TEST(DriveProtocol, AcceptsEveryCommandOfTheProtocol) {
  // Covers the edges of what is allowed: 0 and 3600 are both within range, a key may be named in
  // either case, an until without a limit gets the default, and spaces or a trailing carriage
  // return do no harm.
  const GoodLine cases[] = {
      {R"({"cmd":"press","button":"BuyWarrior"})", DriveCommandKind::Press},
      {R"({"cmd":"key","key":"E"})", DriveCommandKind::Key, 0},
      {R"({"cmd":"key","key":"e","hold":1.5})", DriveCommandKind::Key, 1.5},
      {R"({"cmd":"advance","seconds":2.5})", DriveCommandKind::Advance, 2.5},
      {R"({"cmd":"advance","seconds":0})", DriveCommandKind::Advance, 0},
      {R"({"cmd":"advance","seconds":3600})", DriveCommandKind::Advance, 3600},
      {R"({"cmd":"until","what":"menu","max_seconds":120})", DriveCommandKind::Until, 120},
      {R"({"cmd":"until","what":"switch_done"})", DriveCommandKind::Until, Qor::App::kDefaultUntilSeconds},
      {R"({"cmd":"ad","action":"complete"})", DriveCommandKind::Ad},
      {R"({"cmd":"ad","action":"unready","format":"rewarded"})", DriveCommandKind::Ad},
      {R"({"cmd":"state"})", DriveCommandKind::State},
      {"  {\"cmd\" : \"restart\"}\r", DriveCommandKind::Restart},
      {R"({"cmd":"quit"})", DriveCommandKind::Quit},
  };
  for (const GoodLine& c : cases) {
    SCOPED_TRACE(c.line);
    const auto parsed = ParseDriveCommand(c.line);
    // The command is dereferenced below, so a refusal has to end the test here.
    ASSERT_TRUE(parsed.command) << parsed.error;
    EXPECT_TRUE(parsed.error.empty());
    EXPECT_EQ(parsed.command->kind, c.kind);
    EXPECT_DOUBLE_EQ(parsed.command->seconds, c.seconds);
  }
}

TEST(DriveProtocol, CarriesTheValuesOfEachCommand) {
  EXPECT_EQ(ParseDriveCommand(R"({"cmd":"press","button":"BuyWarrior"})").command->button, "BuyWarrior");
  EXPECT_EQ(ParseDriveCommand(R"({"cmd":"key","key":"escape"})").command->key, Key::Escape);
  EXPECT_EQ(ParseDriveCommand(R"({"cmd":"key","key":"F12"})").command->key, Key::F12);
  EXPECT_EQ(ParseDriveCommand(R"({"cmd":"key","key":"m"})").command->key, Key::M);
  // The two arrays are matched by index, and the loop's bound of 6 must change with them.
  const char* conditions[] = {"menu", "victory", "defeat", "battle_over", "ad_showing", "switch_done"};
  const ProbeCondition expected[] = {ProbeCondition::Menu,       ProbeCondition::Victory,   ProbeCondition::Defeat,
                                     ProbeCondition::BattleOver, ProbeCondition::AdShowing, ProbeCondition::SwitchDone};
  for (int i = 0; i < 6; ++i) {
    // The raw string stops just after the opening quote of the value, so the name and the closing
    // quote and brace are added: the first line becomes {"cmd":"until","what":"menu"}.
    const auto parsed = ParseDriveCommand(std::string(R"({"cmd":"until","what":")") + conditions[i] + "\"}");
    ASSERT_TRUE(parsed.command) << conditions[i];
    EXPECT_EQ(parsed.command->what, expected[i]);
  }
  // Ready is an action that has to name its ad format; the fail action below goes without one.
  const auto ready = ParseDriveCommand(R"({"cmd":"ad","action":"ready","format":"interstitial"})");
  ASSERT_TRUE(ready.command);
  EXPECT_EQ(ready.command->action, AdAction::Ready);
  EXPECT_EQ(ready.command->format, AdFormat::Interstitial);
  EXPECT_EQ(ParseDriveCommand(R"({"cmd":"ad","action":"fail"})").command->action, AdAction::Fail);
}

// The line is a std::string, not a plain pointer, because some cases hold a NUL byte, where a C
// string would end.
struct BadLine {
  std::string line;
  std::string errorMentions;  // the error must say what was wrong
};

TEST(DriveProtocol, RefusesBadLinesWithAClearError) {
  // Cases sit just past a limit where there is one: 3600.5 seconds, or one byte over the longest
  // line. A repeated member is refused even when both values agree. "column 17" is where a second
  // object starts: the first takes 15 characters and a space follows. Command names, unlike key
  // names, must match in case. Lines with NUL bytes are built with an explicit length, or they
  // would be cut at the NUL.
  const BadLine cases[] = {
      {"", "not JSON"},
      {"{\"cmd\":\"state\"", "not JSON"},
      {"state", "not JSON"},
      {"[\"state\"]", "JSON object"},
      {"42", "JSON object"},
      {"{}", "missing \"cmd\""},
      {R"({"cmd":7})", "\"cmd\" must be a text"},
      {R"({"cmd":"jump"})", "unknown command \"jump\""},
      {R"({"cmd":"STATE"})", "unknown command"},
      {R"({"cmd":"state","verbose":true})", "unknown member \"verbose\""},
      {R"({"cmd":"press"})", "needs \"button\""},
      {R"({"cmd":"press","button":""})", "\"button\" must be 1 to"},
      {R"({"cmd":"press","button":42})", "\"button\" must be a text"},
      {R"({"cmd":"press","button":")" + std::string(200, 'x') + "\"}", "\"button\" must be 1 to"},
      {R"({"cmd":"press","button":"BuyWarrior","seconds":1})", "unknown member \"seconds\""},
      {R"({"cmd":"key"})", "needs \"key\""},
      {R"({"cmd":"key","key":"Q"})", "unknown key \"Q\""},
      {R"({"cmd":"key","key":"E","hold":-1})", "\"hold\" must be a number"},
      {R"({"cmd":"key","key":"E","hold":"long"})", "\"hold\" must be a number"},
      {R"({"cmd":"advance"})", "needs \"seconds\""},
      {R"({"cmd":"advance","seconds":-0.5})", "\"seconds\" must be a number from 0 to 3600"},
      {R"({"cmd":"advance","seconds":3600.5})", "\"seconds\" must be a number from 0 to 3600"},
      {R"({"cmd":"advance","seconds":1e999})", ""},
      {R"({"cmd":"advance","seconds":"2"})", "\"seconds\" must be a number"},
      {R"({"cmd":"advance","seconds":true})", "\"seconds\" must be a number"},
      {R"({"cmd":"advance","seconds":null})", "\"seconds\" must be a number"},
      {R"({"cmd":"until"})", "needs \"what\""},
      {R"({"cmd":"until","what":"lunch"})", "unknown condition \"lunch\""},
      {R"({"cmd":"until","what":"menu","max_seconds":100000})", "\"max_seconds\" must be a number"},
      {R"({"cmd":"until","what":"menu","seconds":5})", "unknown member \"seconds\""},
      {R"({"cmd":"ad"})", "needs \"action\""},
      {R"({"cmd":"ad","action":"skip"})", "unknown ad action \"skip\""},
      {R"({"cmd":"ad","action":"ready"})", "needs \"format\""},
      {R"({"cmd":"ad","action":"ready","format":"popup"})", "unknown ad format \"popup\""},
      {R"({"cmd":"ad","action":"complete","format":"rewarded"})", "\"format\" goes only with"},
      {"{\"cmd\":\"quit\",\"now\":1}", "unknown member \"now\""},
      {std::string(Qor::App::kMaxDriveLineBytes + 1, ' '), "line too long"},
      {"{\"cmd\":\"press\",\"button\":\"\xff\xfe\"}", "not JSON"},
      // One object and nothing else: what the JSON library alone would let through.
      {std::string("{\"cmd\":\"state\"}\0{\"cmd\":\"quit\"}", 31), "a NUL byte"},
      {std::string("{\"cmd\":\"sta\0te\"}", 17), "a NUL byte"},
      {std::string("\0", 1), "a NUL byte"},
      {"\xEF\xBB\xBF{\"cmd\":\"state\"}", "byte-order mark"},
      {R"({"cmd":"state"} {"cmd":"quit"})", "column 17"},
      {R"({"cmd":"state"}})", "not JSON"},
      {R"({"cmd":"state"},)", "not JSON"},
      {R"({"cmd":"state"} // quit)", "not JSON"},
      {R"({"cmd":"state","cmd":"quit"})", "member \"cmd\" given twice"},
      {R"({"cmd":"quit","cmd":"quit"})", "member \"cmd\" given twice"},
      {R"({"cmd":"advance","seconds":1,"seconds":3600})", "member \"seconds\" given twice"},
      {R"({"cmd":"press","button":"BuyWarrior","button":"StartBattleButton"})", "member \"button\" given twice"},
      {R"({"cmd":"press","button":")" + std::string(5000, 'b'), "missing closing quote"},
  };
  for (const BadLine& c : cases) {
    // Some lines run to thousands of bytes, so the trace shows only the first 80.
    SCOPED_TRACE(c.line.substr(0, 80));
    const auto parsed = ParseDriveCommand(c.line);
    EXPECT_FALSE(parsed.command);
    EXPECT_FALSE(parsed.error.empty());
    // Looks for a part of the message only, so the wording around it can change without breaking
    // the test.
    EXPECT_NE(parsed.error.find(c.errorMentions), std::string::npos) << parsed.error;
    EXPECT_LT(parsed.error.size(), 400u) << "the refusal stays one short line";
  }
}

TEST(DriveProtocol, ErrorsQuoteLongTextsShortAndWhole) {
  // 39 ASCII letters, then two-byte letters: a cut at 40 bytes would split one.
  const std::string name = std::string(39, 'a') + "\u00e9\u00e9\u00e9";
  const auto parsed = ParseDriveCommand(R"({"cmd":")" + name + "\"}");
  ASSERT_FALSE(parsed.command);
  // The name is 45 bytes long, and bytes 40 and 41 form the first accented letter. The cut
  // therefore has to fall back to 39 bytes, and the dots follow the last plain letter directly.
  EXPECT_NE(parsed.error.find(std::string(39, 'a') + "..."), std::string::npos) << parsed.error;
  // dump() throws on text that isn't valid UTF-8, so half a letter left in the error would show up
  // here.
  EXPECT_NO_THROW((void)nlohmann::json(parsed.error).dump()) << "the error is not valid UTF-8";
}

TEST(DriveProtocol, DeepOrHugeInputIsRefusedWithoutHarm) {
  // Deep nesting within the line limit: parsed or refused, never a crash.
  const std::string deep = std::string(30000, '[') + std::string(30000, ']');
  // 60,000 brackets that balance: well formed, but an array and not an object, so it can't be a
  // command whatever the depth limit.
  EXPECT_FALSE(ParseDriveCommand(deep).command);
  // Here the depth is hidden in a member of an otherwise good command. The member is unknown too,
  // but the error must name the nesting.
  const std::string nested = R"({"cmd":"state","x":)" + std::string(20000, '[') + std::string(20000, ']') + "}";
  const auto parsed = ParseDriveCommand(nested);
  EXPECT_FALSE(parsed.command);
  EXPECT_NE(parsed.error.find("nested more than"), std::string::npos) << parsed.error;
  // The line is over 40,000 bytes long, so the error can't repeat it whole.
  EXPECT_LT(parsed.error.size(), 300u) << "the refusal stays one short line";
}

}  // namespace
