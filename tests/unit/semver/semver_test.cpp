/*
 * orrel::parse_version is checked against tables. Valid texts must parse to the expected parts and
 * print back unchanged through to_string. Invalid ones must fail with a given kind and an exact
 * message, and debug() must quote that message. Precedence follows semantic versioning, with build
 * metadata ignored by <=> but compared by ==.
 */
#include <gtest/gtest.h>

#include <orrel/semver.hpp>
#include <string>
#include <vector>

namespace {

using orrel::parse_version;
using orrel::PreRelease;
using orrel::Version;
using orrel::VersionErrorKind;

// Numeric identifiers keep their text, so ones past 64 bits still compare by value and print back.
PreRelease num(std::string text) {
  return {PreRelease::Kind::numeric, std::move(text)};
}
PreRelease alpha(std::string text) {
  return {PreRelease::Kind::alphanumeric, std::move(text)};
}

// A failed parse is recorded with its error text, and a default Version is returned so the test
// goes on. The streamed error is read only when the expectation fails, which is when there is an
// error.
Version must_parse(std::string_view text) {
  auto parsed = parse_version(text);
  EXPECT_TRUE(parsed.has_value()) << text << ": " << parsed.error().text;
  return parsed.value_or(Version{});
}

struct GoodCase {
  std::string text;
  Version expected;
};

class ParsesValid : public testing::TestWithParam<GoodCase> {};

TEST_P(ParsesValid, PartsAndRoundTrip) {
  const GoodCase& c = GetParam();
  const Version parsed = must_parse(c.text);
  EXPECT_EQ(parsed, c.expected);
  // to_string must give back the exact input, so identifier texts such as 00- and the build part
  // 001 are kept as written.
  EXPECT_EQ(orrel::to_string(parsed), c.text);
}

// The value 18446744073709551615 is UINT64_MAX, the largest core number. Pre-release numbers have
// no such bound, as the 23-digit one shows, and build metadata keeps its leading zeros.
INSTANTIATE_TEST_SUITE_P(
    Table, ParsesValid,
    testing::Values(
        GoodCase{"2.4.7", {2, 4, 7, {}, {}}}, GoodCase{"0.0.0", {0, 0, 0, {}, {}}},
        GoodCase{"18446744073709551615.0.18446744073709551615",
                 {UINT64_MAX, 0, UINT64_MAX, {}, {}}},
        GoodCase{"1.0.0-alpha", {1, 0, 0, {alpha("alpha")}, {}}},
        GoodCase{"1.0.0-alpha.1", {1, 0, 0, {alpha("alpha"), num("1")}, {}}},
        GoodCase{"1.0.0-0.3.7", {1, 0, 0, {num("0"), num("3"), num("7")}, {}}},
        GoodCase{"1.0.0-x.7.z.92", {1, 0, 0, {alpha("x"), num("7"), alpha("z"), num("92")}, {}}},
        // Leading zeros are fine once a letter or hyphen makes the identifier alphanumeric.
        GoodCase{"1.0.0-0a.00-", {1, 0, 0, {alpha("0a"), alpha("00-")}, {}}},
        GoodCase{"1.0.0--", {1, 0, 0, {alpha("-")}, {}}},
        GoodCase{"1.0.0-99999999999999999999999", {1, 0, 0, {num("99999999999999999999999")}, {}}},
        GoodCase{"1.0.0+001", {1, 0, 0, {}, {"001"}}},
        GoodCase{"1.0.0+20130313144700", {1, 0, 0, {}, {"20130313144700"}}},
        GoodCase{"1.0.0-beta+exp.sha.5114f85",
                 {1, 0, 0, {alpha("beta")}, {"exp", "sha", "5114f85"}}},
        GoodCase{"1.0.0+21AF26D3----117B344092BD", {1, 0, 0, {}, {"21AF26D3----117B344092BD"}}}));

// Each bad input names both its kind and its exact message, so the classification and the wording
// are both pinned.
struct BadCase {
  std::string text;
  VersionErrorKind kind;
  std::string message;
};

class RejectsInvalid : public testing::TestWithParam<BadCase> {};

TEST_P(RejectsInvalid, KindAndMessage) {
  const BadCase& c = GetParam();
  auto parsed = parse_version(c.text);
  // *parsed is streamed only when the assertion fails, which is when parsed holds a value.
  ASSERT_FALSE(parsed.has_value()) << c.text << " parsed as " << orrel::to_string(*parsed);
  EXPECT_EQ(parsed.error().kind, c.kind);
  EXPECT_EQ(parsed.error().text, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RejectsInvalid,
    testing::Values(BadCase{"", VersionErrorKind::empty,
                            "empty string, expected a semantic version"},
                    BadCase{"1", VersionErrorKind::unexpected_end,
                            "unexpected end of input while parsing minor version number"},
                    BadCase{"1.2", VersionErrorKind::unexpected_end,
                            "unexpected end of input while parsing patch version number"},
                    BadCase{"1.2.", VersionErrorKind::unexpected_end,
                            "unexpected end of input while parsing patch version number"},
                    BadCase{"01.2.3", VersionErrorKind::leading_zero,
                            "invalid leading zero in major version number"},
                    BadCase{"1.00.3", VersionErrorKind::leading_zero,
                            "invalid leading zero in minor version number"},
                    BadCase{"1.2.03", VersionErrorKind::leading_zero,
                            "invalid leading zero in patch version number"},
                    BadCase{"1.2.3-01", VersionErrorKind::leading_zero,
                            "invalid leading zero in pre-release identifier"},
                    BadCase{"18446744073709551616.0.0", VersionErrorKind::overflow,
                            "value of major version number exceeds 18446744073709551615"},
                    BadCase{"1.2.99999999999999999999", VersionErrorKind::overflow,
                            "value of patch version number exceeds 18446744073709551615"},
                    BadCase{"v1.2.3", VersionErrorKind::unexpected_character,
                            "unexpected character 'v' while parsing major version number"},
                    BadCase{" 1.2.3", VersionErrorKind::unexpected_character,
                            "unexpected character ' ' while parsing major version number"},
                    BadCase{"1..3", VersionErrorKind::unexpected_character,
                            "unexpected character '.' while parsing minor version number"},
                    BadCase{"1.2.-3", VersionErrorKind::unexpected_character,
                            "unexpected character '-' while parsing patch version number"},
                    BadCase{"1,2.3", VersionErrorKind::unexpected_character_after,
                            "unexpected character ',' after major version number"},
                    BadCase{"1.2.3 ", VersionErrorKind::unexpected_character_after,
                            "unexpected character ' ' after patch version number"},
                    BadCase{"1.2.3.4", VersionErrorKind::unexpected_character_after,
                            "unexpected character '.' after patch version number"},
                    BadCase{"1.2.3\n", VersionErrorKind::unexpected_character_after,
                            "unexpected character '\\u{0a}' after patch version number"},
                    BadCase{"1.2.3-\xC3\xA9", VersionErrorKind::unexpected_character,
                            "unexpected character '\xC3\xA9' while parsing pre-release identifier"},
                    BadCase{"1.2.3-a\xFF", VersionErrorKind::unexpected_character,
                            "unexpected character '\\xff' while parsing pre-release identifier"},
                    BadCase{"1.2.3-\xED\xA0\x80", VersionErrorKind::unexpected_character,
                            "unexpected character '\\xed' while parsing pre-release identifier"},
                    BadCase{"1.2.3-a_b", VersionErrorKind::unexpected_character,
                            "unexpected character '_' while parsing pre-release identifier"},
                    BadCase{"1.2.3+a+b", VersionErrorKind::unexpected_character,
                            "unexpected character '+' while parsing build metadata"},
                    BadCase{"1.2.3-", VersionErrorKind::empty_segment,
                            "empty identifier segment in pre-release identifier"},
                    BadCase{"1.2.3-a..b", VersionErrorKind::empty_segment,
                            "empty identifier segment in pre-release identifier"},
                    BadCase{"1.2.3-a.", VersionErrorKind::empty_segment,
                            "empty identifier segment in pre-release identifier"},
                    BadCase{"1.2.3-+b", VersionErrorKind::empty_segment,
                            "empty identifier segment in pre-release identifier"},
                    BadCase{"1.2.3+", VersionErrorKind::empty_segment,
                            "empty identifier segment in build metadata"},
                    BadCase{"1.2.3+a.", VersionErrorKind::empty_segment,
                            "empty identifier segment in build metadata"}));

TEST(VersionError, DebugQuotesTheMessage) {
  const auto missing = parse_version("");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().debug(), "Error(\"empty string, expected a semantic version\")");

  // A backslash or quote inside the message must not end the literal early.
  const auto control = parse_version("1.2.3\t");
  ASSERT_FALSE(control.has_value());
  EXPECT_EQ(control.error().debug(),
            "Error(\"unexpected character '\\\\u{09}' after patch version number\")");
  const auto quote = parse_version("\"1.2.3");
  ASSERT_FALSE(quote.has_value());
  // The quote character inside the message is escaped as \" by debug.
  EXPECT_EQ(quote.error().debug(),
            "Error(\"unexpected character '\\\"' while parsing major version number\")");
}

// Ascending precedence, from the example chain of the versioning rules plus
// cases where byte order and numeric order disagree.
TEST(VersionPrecedence, AscendingChain) {
  // The chain covers each rule. Numeric identifiers go by value (2 before 10), and numeric ones
  // come before alphanumeric ones. A longer list comes after its own prefix (alpha before
  // alpha.1), and any pre-release comes before its release. Core numbers go by value (1.2.0 before
  // 1.10.0, 2.0.0 before 10.0.0).
  const std::vector<std::string> chain = {
      "0.9.99",       "1.0.0-0",       "1.0.0-2",          "1.0.0-10",
      "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
      "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0",
      "1.0.1",        "1.2.0",         "1.10.0",           "2.0.0",
      "10.0.0",
  };
  // Every ordered pair of the 17 texts is checked, so < and == must agree with the positions for
  // all 289 pairs.
  for (std::size_t i = 0; i < chain.size(); ++i) {
    for (std::size_t j = 0; j < chain.size(); ++j) {
      const Version a = must_parse(chain[i]);
      const Version b = must_parse(chain[j]);
      EXPECT_EQ(a < b, i < j) << chain[i] << " < " << chain[j];
      EXPECT_EQ(a == b, i == j) << chain[i] << " == " << chain[j];
    }
  }
}

TEST(VersionPrecedence, NumericIdentifiersCompareByValueAtAnyLength) {
  // By bytes, 9 would sort after a number starting with 1; by value it comes first, and this holds
  // past 64 bits where the number no longer fits.
  EXPECT_LT(must_parse("1.0.0-9"), must_parse("1.0.0-18446744073709551616"));
  EXPECT_LT(must_parse("1.0.0-18446744073709551616"), must_parse("1.0.0-18446744073709551617"));
  // Any numeric identifier, however large, precedes an alphanumeric one.
  EXPECT_LT(must_parse("1.0.0-99999999999999999999"), must_parse("1.0.0-a"));
}

TEST(VersionPrecedence, BuildMetadataIsEquivalentButNotEqual) {
  const Version a = must_parse("1.0.0+a");
  const Version b = must_parse("1.0.0+b");
  const Version plain = must_parse("1.0.0");
  // <=> ignores build metadata while == compares it, so a and b are equivalent yet unequal, and
  // identical metadata counts as equal.
  EXPECT_TRUE(std::is_eq(a <=> b));
  EXPECT_TRUE(std::is_eq(a <=> plain));
  EXPECT_NE(a, b);
  EXPECT_NE(a, plain);
  EXPECT_EQ(a, must_parse("1.0.0+a"));
}

}  // namespace
