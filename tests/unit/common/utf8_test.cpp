/*
 * Checks the UTF-8 helpers against tables of byte strings. find_utf8_fault reports the offset of
 * the first bad sequence and how many bytes belong to it, and is_utf8 must agree with it on every
 * case. utf8_width gives the byte length of a valid character at the start and 0 otherwise.
 */
#include <gtest/gtest.h>

#include <common/utf8.hpp>
#include <optional>
#include <string>

namespace {

using common::Utf8Fault;

struct FaultCase {
  std::string text;
  std::optional<Utf8Fault> fault;
};

TEST(Utf8, FirstFaultAndItsLength) {
  // Where a later byte breaks a sequence, the reported length counts the lead and continuation
  // bytes before it: two for the three-byte case, three for the four-byte one.
  const FaultCase cases[] = {
      {"", std::nullopt},
      {"plain ascii, longer than one word", std::nullopt},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", std::nullopt},
      {"\xED\x9F\xBF \xEE\x80\x80 \xF4\x8F\xBF\xBF",
       std::nullopt},  // around the surrogates, the top
      {"\x80", Utf8Fault{0, 1}},
      {"ab\xC0\xAF", Utf8Fault{2, 1}},        // overlong lead
      {"abcdefghij\xFF", Utf8Fault{10, 1}},   // after a whole word
      {"\xE0\x80\x80", Utf8Fault{0, 1}},      // overlong three-byte form
      {"\xED\xA0\x80", Utf8Fault{0, 1}},      // surrogate
      {"\xF4\x90\x80\x80", Utf8Fault{0, 1}},  // above U+10FFFF
      {"x\xE2\x82"
       "A",
       Utf8Fault{1, 2}},  // third byte not a continuation
      {"x\xF0\x9F\x98"
       "A",
       Utf8Fault{1, 3}},
      {"x\xE2\x82", Utf8Fault{1, std::nullopt}},  // ends inside a character
      {"\xF0\x9F", Utf8Fault{0, std::nullopt}},
      {"\xC3", Utf8Fault{0, std::nullopt}},
      {"\xC3\xA9\xC3", Utf8Fault{2, std::nullopt}},
  };
  // Both functions are checked on each case, so is_utf8 stays equal to "no fault found".
  for (const auto& c : cases) {
    EXPECT_EQ(common::find_utf8_fault(c.text), c.fault) << c.text;
    EXPECT_EQ(common::is_utf8(c.text), !c.fault.has_value()) << c.text;
  }
}

struct WidthCase {
  std::string text;
  std::size_t width;
};

TEST(Utf8, WidthOfTheCharacterAtTheStart) {
  // The case with trailing text still gives 3, so only the first character is measured.
  const WidthCase cases[] = {
      {"\xC2\x80", 2},         {"\xDF\xBF", 2},         {"\xC1\xBF", 0},
      {"\xE0\xA0\x80", 3},     {"\xE0\x9F\xBF", 0},     {"\xED\x9F\xBF", 3},
      {"\xED\xA0\x80", 0},     {"\xF0\x90\x80\x80", 4}, {"\xF0\x8F\xBF\xBF", 0},
      {"\xF4\x8F\xBF\xBF", 4}, {"\xF4\x90\x80\x80", 0}, {"\xF5\x80\x80\x80", 0},
      {"\xE2\x82", 0},         {"\xE2\x82\xAC", 3},     {"\xE2\x82\xAC rest", 3},
  };
  for (const auto& c : cases) {
    // utf8_width takes unsigned bytes with a start offset and an end, so the chars are
    // reinterpreted and the whole string passed as the range.
    const auto* p = reinterpret_cast<const unsigned char*>(c.text.data());
    EXPECT_EQ(common::utf8_width(p, 0, c.text.size()), c.width) << c.text;
  }
}

}  // namespace
