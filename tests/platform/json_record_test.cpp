/*
 * Tests the layer over nlohmann::json that turns text into a single object and reads typed members
 * out of it. ParseJsonObject is run over tables of accepted and refused texts, then over the
 * details a refusal leaves in JsonError: fault, line, column, member path and message. The getters
 * run against one shared record and against values that are not objects, where a wrong type has to
 * read as missing. The last tests send very deep nesting and randomly damaged text through the
 * parser, and pass the damaged records that still parse on to the getters.
 */
#include "platform/json_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

namespace qor::engine {
namespace {

using nlohmann::json;

struct ParseCase {
  std::string text;
  bool isObject;
};

class ParseJsonObjectTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseJsonObjectTest, AcceptsOnlyOneCompleteObject) {
  const ParseCase& c = GetParam();
  json out = json{{"before", 1}};
  EXPECT_EQ(ParseJsonObject(c.text, out), c.isObject) << c.text;
  if (c.isObject) {
    EXPECT_TRUE(out.is_object());
  } else {
    EXPECT_EQ(out, (json{{"before", 1}})) << "a failed parse leaves the target alone";
  }
}

// The texts with an embedded NUL give their length explicitly, because building a string from the
// bare literal would stop at the NUL and leave a valid "{}". Repeated names are judged per object
// and byte for byte: "a", "A" and "a " may stand together, and sibling or nested objects may reuse
// a name, but one object may not hold it twice, even inside a list.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseJsonObjectTest,
    ::testing::Values(ParseCase{"{}", true}, ParseCase{" \n{\"a\":1}\t\r\n", true},
                      ParseCase{R"({"a":{"b":[1,2,{"c":null}]}})", true},
                      ParseCase{"", false}, ParseCase{"   ", false}, ParseCase{"[]", false},
                      ParseCase{"[{}]", false}, ParseCase{"1", false}, ParseCase{"\"{}\"", false},
                      ParseCase{"null", false}, ParseCase{"true", false}, ParseCase{"{", false},
                      ParseCase{"}", false}, ParseCase{"{} {}", false}, ParseCase{"{}x", false},
                      ParseCase{R"({"a":1,})", false}, ParseCase{R"({'a':1})", false},
                      ParseCase{R"({a:1})", false}, ParseCase{"// note\n{}", false},
                      ParseCase{"{/* note */}", false}, ParseCase{"{\"a\":\"\xff\"}", false},
                      ParseCase{R"({"a":1e400})", false}, ParseCase{R"({"a":NaN})", false},
                      ParseCase{std::string("{}\0", 3), false},
                      ParseCase{std::string("{}\0junk", 7), false},
                      ParseCase{"\xEF\xBB\xBF{}", false}, ParseCase{R"({"a":1,"a":1})", false},
                      ParseCase{R"({"a":1,"A":1,"a ":1})", true}, ParseCase{R"({"a":{"a":1},"b":{"a":1}})", true},
                      ParseCase{R"({"l":[{"a":1},{"a":2}]})", true}, ParseCase{R"({"l":[{"a":1,"a":2}]})", false},
                      ParseCase{"<html><body>502 Bad Gateway</body></html>", false}));

// Where a refused text went wrong: the line and column of the last byte the parser read (one past
// the end when the text ended too soon), and why.
TEST(ParseJsonObjectFailure, NamesTheLineColumnAndCause) {
  // The description is compared whole, so any change to the message wording has to be made here
  // too. The text is a std::string so that it can hold a NUL byte.
  struct Case {
    std::string text;
    const char* described;
  };
  // Columns are 1-based byte positions. In the first case the third line is two spaces, "b" in
  // columns 3 to 5, a space, then the 2 in column 7. For 1e400 the number fills columns 14 to 18
  // and the last of them is reported. Of the 200 open brackets, 128 are allowed, so the one in
  // column 129 is refused.
  const Case cases[] = {
      {"{\n  \"a\": 1,\n  \"b\" 2}", "line 3, column 7: syntax error while parsing object separator - unexpected number "
                                       "literal; expected ':'"},
      {"{\"a\":", "line 1, column 6: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
      {"", "line 1, column 1: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
      {"{\"a\":1}\r\n x", "line 2, column 2: syntax error while parsing value - invalid literal; expected end of input"},
      {"\n\n   {\"looks\": 1e400}", "line 3, column 18: number overflow parsing '1e400'"},
      // The quoted bytes of a broken UTF-8 sequence are shown as '?'.
      {"{\"a\": [\n\"b\xff\"]}", "line 2, column 3: syntax error while parsing value - invalid string: ill-formed UTF-8 byte"},
      {std::string("{\"a\":\n []}\0", 11), "line 2, column 5: a NUL byte"},
      {std::string(200, '['), "line 1, column 129: nested more than 128 deep"},
      {"  \n [1, 2]", "line 2, column 2: the text holds a list, not a JSON object"},
      {"\"{}\"", "line 1, column 1: the text holds a text, not a JSON object"},
  };
  for (const Case& c : cases) {
    json out;
    JsonError failure;
    EXPECT_FALSE(ParseJsonObject(c.text, out, &failure)) << c.text;
    EXPECT_EQ(failure.text, c.described) << c.text;
  }
}

// One record holding a member of every type, read through every getter: a value comes back only
// where the member's type is the getter's own.
const json& Record() {
  // Parsed with the library directly, so the getter tests do not depend on ParseJsonObject. "huge"
  // is the largest unsigned 64-bit value, which the library can store but an int64_t cannot hold.
  // "whole" is written 3.0, which the library stores as floating point.
  static const json record = json::parse(R"({
    "text": "hello", "empty": "", "yes": true, "no": false, "count": 42, "negative": -7,
    "half": 2.5, "whole": 3.0, "huge": 18446744073709551615, "list": [1, "a"], "map": {"k": 1},
    "nothing": null, "numericText": "12", "boolText": "true"
  })");
  return record;
}

// Each flag says whether the getter for that type is expected to return something for the named
// member.
struct MemberCase {
  const char* name;
  bool string, boolean, integer, number, array, object;
};

class TypedGetterTest : public ::testing::TestWithParam<MemberCase> {};

TEST_P(TypedGetterTest, WrongTypeReadsAsMissing) {
  const MemberCase& c = GetParam();
  EXPECT_EQ(GetString(Record(), c.name).has_value(), c.string) << c.name;
  EXPECT_EQ(GetBool(Record(), c.name).has_value(), c.boolean) << c.name;
  EXPECT_EQ(GetInt(Record(), c.name).has_value(), c.integer) << c.name;
  EXPECT_EQ(GetDouble(Record(), c.name).has_value(), c.number) << c.name;
  // Lists and objects come back as pointers, with null for missing; the four getters above return
  // optionals.
  EXPECT_EQ(GetArray(Record(), c.name) != nullptr, c.array) << c.name;
  EXPECT_EQ(GetObject(Record(), c.name) != nullptr, c.object) << c.name;
}

// Only the number column overlaps another: integers also read as doubles, while 3.0 does not read
// as an integer. Strings such as "12" and "true" are not converted, and a null member gives the
// same answer as an absent one.
INSTANTIATE_TEST_SUITE_P(
    Table, TypedGetterTest,
    ::testing::Values(
        //         name            string boolean integer number array  object
        MemberCase{"text",         true,  false,  false,  false, false, false},
        MemberCase{"empty",        true,  false,  false,  false, false, false},
        MemberCase{"yes",          false, true,   false,  false, false, false},
        MemberCase{"count",        false, false,  true,   true,  false, false},
        MemberCase{"negative",     false, false,  true,   true,  false, false},
        MemberCase{"half",         false, false,  false,  true,  false, false},
        MemberCase{"whole",        false, false,  false,  true,  false, false},
        MemberCase{"huge",         false, false,  false,  true,  false, false},
        MemberCase{"list",         false, false,  false,  false, true,  false},
        MemberCase{"map",          false, false,  false,  false, false, true},
        MemberCase{"nothing",      false, false,  false,  false, false, false},
        MemberCase{"numericText",  true,  false,  false,  false, false, false},
        MemberCase{"boolText",     true,  false,  false,  false, false, false},
        MemberCase{"absent",       false, false,  false,  false, false, false},
        MemberCase{"",             false, false,  false,  false, false, false}));

TEST(JsonGetterTest, ReturnsTheMembersValues) {
  EXPECT_EQ(GetString(Record(), "text"), "hello");
  EXPECT_EQ(GetString(Record(), "empty"), "");
  EXPECT_EQ(GetBool(Record(), "yes"), true);
  EXPECT_EQ(GetBool(Record(), "no"), false);
  EXPECT_EQ(GetInt(Record(), "count"), 42);
  EXPECT_EQ(GetInt(Record(), "negative"), -7);
  EXPECT_EQ(GetDouble(Record(), "half"), 2.5);
  EXPECT_EQ(GetDouble(Record(), "count"), 42.0);
  // An ASSERT rather than an EXPECT, because the next line dereferences the pointer.
  ASSERT_NE(GetArray(Record(), "list"), nullptr);
  EXPECT_EQ(GetArray(Record(), "list")->size(), 2u);
  ASSERT_NE(GetObject(Record(), "map"), nullptr);
  EXPECT_EQ(GetInt(*GetObject(Record(), "map"), "k"), 1);
}

// The library stores non-negative integers as unsigned, so "max" arrives as an unsigned value that
// still fits, while "past" is one too large. A plain cast of "past" would wrap to INT64_MIN, so
// GetInt has to check the range and report it as missing.
TEST(JsonGetterTest, IntegersAtTheEdgesOfInt64) {
  json record;
  ASSERT_TRUE(ParseJsonObject(
      R"({"max": 9223372036854775807, "min": -9223372036854775808, "past": 9223372036854775808})",
      record));
  EXPECT_EQ(GetInt(record, "max"), INT64_MAX);
  EXPECT_EQ(GetInt(record, "min"), INT64_MIN);
  EXPECT_FALSE(GetInt(record, "past").has_value());
}

TEST(JsonGetterTest, NonObjectsAndNullNamesHaveNoMembers) {
  // The array and the string both contain the word "text", yet neither has a member of that name,
  // and "0" must not act as an array index. Parsing "x" with exceptions turned off yields the
  // library's discarded value, which is not an object either.
  const json notObjects[] = {json(), json::array({"text"}), json("text"), json(3), json(true),
                             json::parse("x", nullptr, false) /* discarded */};
  for (const json& value : notObjects) {
    EXPECT_FALSE(GetString(value, "text").has_value()) << value.type_name();
    EXPECT_FALSE(GetBool(value, "text").has_value());
    EXPECT_FALSE(GetInt(value, "0").has_value());
    EXPECT_FALSE(GetDouble(value, "0").has_value());
    EXPECT_EQ(GetArray(value, "text"), nullptr);
    EXPECT_EQ(GetObject(value, "text"), nullptr);
  }
  EXPECT_FALSE(GetString(Record(), nullptr).has_value());
}

// Unlike the whole-message table above, this one checks the separate JsonError fields and only a
// fragment of the message.
struct RefusalCase {
  std::string text;
  JsonFault fault;
  size_t line, column;     // 0: the fault has no one place
  std::string member;      // the twice-named member's path
  std::string mentions;    // the message must say this
};

// Each refusal says what kind of fault it is and where, so a person can find it in the file.
TEST(JsonRefusalTest, SaysWhatIsWrongAndWhere) {
  const RefusalCase cases[] = {
      {R"({"openAd":false,"openAd":true})", JsonFault::DuplicateMember, 0, 0, "openAd", "member \"openAd\" appears twice"},
      {"{\n \"looks\": [\n  {\"name\": \"a\"},\n  {\"name\": \"b\", \"size\": {\"x\": 1, \"x\": 2}}\n ]\n}",
       JsonFault::DuplicateMember, 0, 0, "looks[1].size.x", "looks[1].size.x"},
      {R"({"a":[[1,2],[3,{"b":1,"b":1}]]})", JsonFault::DuplicateMember, 0, 0, "a[1][1].b", "a[1][1].b"},
      {"{\n  \"a\": 1,\n  \"b\": tru\n}", JsonFault::Syntax, 3, 11, "", "line 3, column 11: syntax error"},
      {"{\"a\":1}\n\n x", JsonFault::Syntax, 3, 2, "", "expected end of input"},
      {"\xEF\xBB\xBF{}", JsonFault::Syntax, 1, 1, "", "byte-order mark"},
      {std::string("{\"a\":\n\"b\0\"}", 10), JsonFault::Syntax, 2, 3, "", "NUL byte"},
      {"{\"a\":" + std::string(200, '['), JsonFault::Syntax, 1, 5 + kMaxJsonDepth, "", "nested more than 128"},
      {R"({"a":1e400})", JsonFault::Syntax, 1, 10, "", "number overflow"},
      {"{\"a\":\"" + std::string(1000, 'z'), JsonFault::Syntax, 1, 1007, "", "missing closing quote"},
      {"", JsonFault::Syntax, 1, 1, "", "unexpected end of input"},
      {"[1]", JsonFault::NotAnObject, 1, 1, "", "a list, not a JSON object"},
      {"\"{}\"", JsonFault::NotAnObject, 1, 1, "", "a text, not a JSON object"},
  };
  for (const RefusalCase& c : cases) {
    // The trace is cut to 60 bytes because some cases are hundreds of bytes long.
    SCOPED_TRACE(c.text.substr(0, 60));
    json out;
    JsonError error;
    ASSERT_FALSE(ParseJsonObject(c.text, out, &error));
    EXPECT_EQ(error.fault, c.fault);
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(error.column, c.column);
    EXPECT_EQ(error.member, c.member);
    EXPECT_NE(error.text.find(c.mentions), std::string::npos) << error.text;
    // The bound matters for the 1000-letter string, which would exceed it if the message carried
    // the input along.
    EXPECT_LT(error.text.size(), 200u) << error.text;
    EXPECT_EQ(error.text.find("zzz"), std::string::npos) << "the text read is not quoted back: " << error.text;
    EXPECT_EQ(error.text.find("json.exception"), std::string::npos) << "the library's own tag stays out: " << error.text;
  }
  // A success clears what an earlier refusal left.
  JsonError error;
  // The parse target is a throwaway; the temporary lives until the whole expression ends, so the
  // reference stays valid during the call. The same error object is then reused for the successful
  // parse.
  ASSERT_FALSE(ParseJsonObject("[]", *std::make_unique<json>(), &error));
  json out;
  ASSERT_TRUE(ParseJsonObject(R"({"a":{"a":1}})", out, &error));
  EXPECT_EQ(error.fault, JsonFault::None);
  EXPECT_TRUE(error.text.empty());
}

// The default limit is 40 bytes of kept text, and the dots come on top, so a shortened result can
// be 43 bytes long. Exactly 40 bytes pass unchanged.
TEST(JsonRefusalTest, ShortenedTextCutsBeforeACharacter) {
  EXPECT_EQ(ShortenedText("short"), "short");
  EXPECT_EQ(ShortenedText(std::string(40, 'a')), std::string(40, 'a'));
  EXPECT_EQ(ShortenedText(std::string(41, 'a')), std::string(40, 'a') + "...");
  // 39 ASCII letters, then two-byte letters: a cut at 40 bytes would split one.
  EXPECT_EQ(ShortenedText(std::string(39, 'a') + "\u00e9\u00e9"), std::string(39, 'a') + "...");
  // With a limit of 3, the first letter takes bytes 1 and 2 and the second would end at byte 4, so
  // only one is kept.
  EXPECT_EQ(ShortenedText("\u00e9\u00e9\u00e9", 3), "\u00e9...");
}

// Repeats open, then places inner once, then repeats close. With depth 2, open {"a":, close } and
// inner 1, the result is {"a":{"a":1}}.
std::string Nested(size_t depth, const char* open, const char* close, const char* inner = "") {
  std::string text;
  for (size_t i = 0; i < depth; ++i) text += open;
  text += inner;
  for (size_t i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(JsonNestingTest, DepthIsCappedSoDeepTextIsRefusedWithoutCrashing) {
  json out;
  // The innermost number adds no level, so exactly kMaxJsonDepth objects pass and one more is
  // refused.
  EXPECT_TRUE(ParseJsonObject(Nested(kMaxJsonDepth, "{\"a\":", "}", "1"), out));
  EXPECT_FALSE(ParseJsonObject(Nested(kMaxJsonDepth + 1, "{\"a\":", "}", "1"), out));
  // At this depth, code that recursed once per level would be likely to run out of stack, so the
  // refusal has to come before the nesting is followed down.
  EXPECT_FALSE(ParseJsonObject("{\"a\":" + Nested(200000, "[", "]") + "}", out));
  EXPECT_FALSE(ParseJsonObject(Nested(200000, "{\"a\":", "}", "1"), out));
  EXPECT_FALSE(ParseJsonObject(Nested(200000, "[", ""), out)) << "never closed";
}

TEST(JsonNestingTest, BracketsInsideStringsDoNotCount) {
  json out;
  // The escaped quote in the middle must not end the string, or the 1000 braces after it would
  // count as nesting. Once decoded it is a single character, which gives 1000 + 1 + 1000 = 2001
  // below.
  const std::string text =
      "{\"a\":\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"}";
  ASSERT_TRUE(ParseJsonObject(text, out));
  EXPECT_EQ(GetString(out, "a")->size(), 2001u);
}

// Mangled copies of a valid record: whatever parses must still answer every getter calmly.
TEST(JsonGarbageTest, MangledRecordsNeverThrow) {
  const std::string base = R"({"appName":"qor","version":"1.2.3","openAd":true,"n":[1,{"x":2.5}]})";
  // Holds JSON punctuation, digits, letters from the literals and escapes, and two bytes that are
  // not valid UTF-8 on their own.
  const char alphabet[] = "{}[]\":,.-+eE0123456789 \\tnulrsfa\xff\x80";
  // The fixed seed repeats the same edits on each run. The engine's sequence is set by the C++
  // standard, and taking remainders directly avoids the library distributions, whose results may
  // differ between implementations.
  std::mt19937 random(1234);
  int parsed = 0;
  for (int round = 0; round < 5000; ++round) {
    std::string text = base;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      // The position may equal the length: inserting there appends, while erasing and overwriting
      // skip it because there is no byte to touch.
      const size_t at = random() % (text.size() + 1);
      // One less than the array size, so the literal's terminating NUL is not picked.
      const char c = alphabet[random() % (sizeof(alphabet) - 1)];
      switch (random() % 3) {
        case 0: text.insert(at, 1, c); break;
        case 1: if (at < text.size()) text.erase(at, 1); break;
        default: if (at < text.size()) text[at] = c; break;
      }
    }
    json out;
    if (!ParseJsonObject(text, out)) continue;
    ++parsed;
    for (const char* name : {"appName", "version", "openAd", "n", "x"}) {
      EXPECT_NO_THROW({
        (void)GetString(out, name);
        (void)GetBool(out, name);
        (void)GetInt(out, name);
        (void)GetDouble(out, name);
        (void)GetArray(out, name);
        (void)GetObject(out, name);
      });
    }
  }
  // Without this, the test would pass even if the parser refused all the texts and no getter ran.
  EXPECT_GT(parsed, 0) << "some mangled records should still be objects";
}

}  // namespace
}  // namespace qor::engine
