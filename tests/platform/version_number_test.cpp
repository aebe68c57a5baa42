/*
 * Pins down which texts parse as a version of two to four numeric parts, how a parsed version
 * prints, and how versions compare. Two tables drive the parsing tests, one of accepted texts with
 * their results and one of rejected texts.
 */
#include "platform/version_number.h"

#include <gtest/gtest.h>

#include <string>

namespace qor::engine {
namespace {

// A part absent from the text is -1 in the expected value, which keeps "1.2" distinct from
// "1.2.0". The canonical text drops leading zeros but adds no parts.
struct ValidCase {
  const char* text;
  VersionNumber expected;
  const char* canonical;
};

class ValidVersionTest : public ::testing::TestWithParam<ValidCase> {};

TEST_P(ValidVersionTest, ParsesEachPartAndPrintsCanonically) {
  const ValidCase& c = GetParam();
  const auto parsed = ParseVersion(c.text);
  ASSERT_TRUE(parsed.has_value()) << c.text;
  EXPECT_EQ(*parsed, c.expected) << c.text;
  EXPECT_EQ(parsed->ToString(), c.canonical);
  EXPECT_EQ(ParseVersion(parsed->ToString()), parsed) << "canonical text parses back";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ValidVersionTest,
    ::testing::Values(ValidCase{"1.2", {1, 2, -1, -1}, "1.2"},
                      ValidCase{"0.0", {0, 0, -1, -1}, "0.0"},
                      ValidCase{"1.2.3", {1, 2, 3, -1}, "1.2.3"},
                      ValidCase{"1.2.3.4", {1, 2, 3, 4}, "1.2.3.4"},
                      ValidCase{"10.20.0.0", {10, 20, 0, 0}, "10.20.0.0"},
                      ValidCase{"01.002.0003", {1, 2, 3, -1}, "1.2.3"},
                      ValidCase{"2147483647.2147483647", {2147483647, 2147483647, -1, -1},
                                "2147483647.2147483647"},
                      ValidCase{"0000000000002147483647.1", {2147483647, 1, -1, -1},
                                "2147483647.1"}));

// The parameter is a std::string so that a case can hold a NUL byte; a C string would end there
// and "1.2\0" would look valid.
class InvalidVersionTest : public ::testing::TestWithParam<std::string> {};

TEST_P(InvalidVersionTest, DoesNotParse) {
  EXPECT_FALSE(ParseVersion(GetParam()).has_value()) << '"' << GetParam() << '"';
}

// Parts stop at 2147483647. The case 4294967296 would wrap to 0 in 32 bits, so it catches an
// overflow that goes unnoticed.
INSTANTIATE_TEST_SUITE_P(
    Table, InvalidVersionTest,
    ::testing::Values("", "1", "12", ".", "..", "1.", ".1", "1..2", "1.2.", ".1.2", "1.2.3.4.5",
                      "1.2.3.4.", "-1.2", "+1.2", "1.-2", "1.+2", " 1.2", "1.2 ", "1 .2", "1. 2",
                      "1.2\n", "\t1.2", "0x1.2", "1.0x2", "1.2a", "a.b", "1,2", "1e3.0",
                      "2147483648.0", "0.2147483648", "1.99999999999999999999", "1.2.3.4294967296",
                      std::string("1\0.2", 4), std::string("1.2\0", 4),
                      "\xef\xbc\x91.\xef\xbc\x92" /* full-width digits */));

TEST(VersionOrderTest, MissingPartsSortBeforeZeroAndNumbersCompareAsNumbers) {
  // Dereferences without a check, so pass it only text that parses.
  const auto v = [](const char* text) { return *ParseVersion(text); };
  EXPECT_LT(v("1.2"), v("1.2.0"));
  EXPECT_LT(v("1.2.0"), v("1.2.0.0"));
  // Compared as text, "1.10" would come before "1.2.9"; as numbers, 2 is less than 10.
  EXPECT_LT(v("1.2.9"), v("1.10"));
  EXPECT_LT(v("1.99.99.99"), v("2.0"));
  EXPECT_EQ(v("1.02"), v("1.2"));
}

}  // namespace
}  // namespace qor::engine
