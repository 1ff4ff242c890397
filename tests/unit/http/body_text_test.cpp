/*
 * Checks that http_body_text accepts a response body only when it is well-formed UTF-8 and then
 * returns a view into the body itself. When it rejects a body, the error text gives the byte index
 * where the bad sequence starts, and either how many bytes were read before the fault or that the
 * body ended mid-sequence. A table of cases runs through one parameterised test. A separate test
 * sends a bad body through a scripted server to show that the send succeeds and only the text view
 * fails.
 */
#include <gtest/gtest.h>

#include <http/client.hpp>
#include <string>

#include "exchange.hpp"
#include "scripted_server.hpp"

namespace {

struct Utf8Case {
  const char* name;
  std::string body;
  std::string expected_error;  // empty: the body is valid
};

// Returns the empty string on success, so a row with an empty expected_error passes only if the
// body decodes. On success it also checks that the view points at the response's own bytes, so a
// copy fails even with equal content.
std::string text_of(const std::string& body) {
  http::HttpResponse response;
  response.body = body;
  auto text = http::http_body_text(response);
  if (!text) return http::http_error_text(text.error());
  EXPECT_EQ(text->data(), response.body.data()) << "a view into the body, not a copy";
  EXPECT_EQ(*text, body);
  return "";
}

// Both long rows expect their fault at index 37, the length of this prefix.
const std::string kLongAscii(37, 'a');

// Each row pairs a body with the exact error text. In BadSecondOfTwo, BadThirdOfThree and
// BadFourthOfFour the byte count is 1, 2 and 3: the bytes that were valid before the failing one.
// The first fault wins, so FaultAfterBadByteIsNotReachedFirst reports index 2 and not the
// incomplete tail.
const Utf8Case kCases[] = {
    {"Empty", "", ""},
    {"Ascii", "plain text with \"quotes\", \\ and \t", ""},
    {"EveryWidth", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
     ""},
    {"NulIsValid", std::string("a\0b", 3), ""},
    {"FourthByteFF", "abc\xFF", "invalid utf-8 sequence of 1 bytes from index 3"},
    {"EndsInsideTwoByteChar", "caf\xC3", "incomplete utf-8 byte sequence from index 3"},
    {"EndsInsideFourByteChar", "x\xF0\x9F\x98", "incomplete utf-8 byte sequence from index 1"},
    {"LoneContinuation", "ab\x80", "invalid utf-8 sequence of 1 bytes from index 2"},
    {"OverlongTwoByte", "\xC0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
    {"OverlongThreeByte", "\xE0\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
    {"Surrogate", "\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
    {"AboveUnicode", "\xF4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
    {"LeadF5", "\xF5\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
    {"BadSecondOfTwo", "\xC3(", "invalid utf-8 sequence of 1 bytes from index 0"},
    {"BadThirdOfThree", "\xE2\x82(", "invalid utf-8 sequence of 2 bytes from index 0"},
    {"BadFourthOfFour", "\xF0\x9F\x98(", "invalid utf-8 sequence of 3 bytes from index 0"},
    {"FaultAfterBadByteIsNotReachedFirst", "\xC3\xA9\xFF\xC3",
     "invalid utf-8 sequence of 1 bytes from index 2"},
    // Past the word-at-a-time scan, the index still counts every byte.
    {"FaultAfterLongAscii", kLongAscii + "\xE2\x82" + kLongAscii,
     "invalid utf-8 sequence of 2 bytes from index 37"},
    {"FaultAtEndOfLongAscii", kLongAscii + "\xC3", "incomplete utf-8 byte sequence from index 37"},
};

class BodyText : public testing::TestWithParam<Utf8Case> {};

TEST_P(BodyText, DecodesOrNamesTheFault) {
  EXPECT_EQ(text_of(GetParam().body), GetParam().expected_error);
}

// The row's name becomes the test name, so names must stay unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Client, BodyText, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A body that is not UTF-8 is still a whole response; only the text view fails.
TEST(BodyText, BadBodyOverTheWire) {
  // Content-Length 4 matches the four bytes sent, so the response is complete and the only failure
  // is the decode.
  test_support::ScriptedServer server(
      {test_support::Reply{"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabc\xFF"}});
  auto response = http::http_send(http::http_new_request(http::Method::get, server.url("/")));
  ASSERT_TRUE(response) << http_test::error_text(response);
  auto text = http::http_body_text(*response);
  ASSERT_FALSE(text);
  // Same body as the FourthByteFF row, so the structured error carries what that row's text spells
  // out.
  EXPECT_EQ(text.error(), (http::HttpError{http::BodyNotUtf8{3, 1}}));
}

}  // namespace
