/*
 * Checks the ASCII-only case helpers: lowering changes just A to Z, and case-insensitive
 * comparison folds nothing outside ASCII.
 */
#include <gtest/gtest.h>

#include <common/ascii.hpp>
#include <string>

namespace {

TEST(Ascii, LowerFoldsOnlyAsciiCapitals) {
  EXPECT_EQ(common::ascii_lower('A'), 'a');
  EXPECT_EQ(common::ascii_lower('Z'), 'z');
  EXPECT_EQ(common::ascii_lower('a'), 'a');
  EXPECT_EQ(common::ascii_lower('@'), '@');
  // '@' and '[' sit just before 'A' and just after 'Z', so they catch off-by-one range bounds.
  EXPECT_EQ(common::ascii_lower('['), '[');
  EXPECT_EQ(common::ascii_lower('\xC3'), '\xC3');
  EXPECT_EQ(common::ascii_lowered("Content-Length: ABC \xC3\x89"), "content-length: abc \xC3\x89");
  EXPECT_EQ(common::ascii_lowered("\\uD83D\\uDE00"), "\\ud83d\\ude00");
}

struct EqualCase {
  std::string a;
  std::string b;
  bool equal;
};

TEST(Ascii, EqualsIgnoringCase) {
  const EqualCase cases[] = {
      {"", "", true},
      {"chunked", "CHUNKED", true},
      {"Orrel-Channel-Id", "orrel-channel-id", true},
      {"chunked", "chunke", false},
      {"chunke", "chunked", false},
      {"\xC3\xA9", "\xC3\x89", false},  // no folding beyond ASCII
      {"[", "{", false},
  };
  // The prefix pair appears in both orders, so a length mismatch must give false whichever side is
  // shorter.
  for (const auto& c : cases) {
    EXPECT_EQ(common::equals_ignoring_ascii_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
  }
}

}  // namespace
