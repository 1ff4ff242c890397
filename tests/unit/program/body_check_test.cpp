// The program passes a body on as text once the HTTP client's check has
// found it UTF-8, and the shell checks it again before the page gets it: the
// two must agree, or a good body would be refused (or a broken one pass).

#include <gtest/gtest.h>

#include <http/client.hpp>
#include <orrel/json_string.hpp>
#include <random>
#include <string>

namespace {

TEST(BodyCheck, TheShellsVerdictIsTheClients) {
  static constexpr std::string_view pieces[] = {
      "a", "abcdefgh", "\"", "\\", "\n", std::string_view("\0", 1), "\x7f", "\xc2\x80", "\xdf\xbf",
      "\xe0\xa0\x80", "\xed\x9f\xbf", "\xee\x80\x80", "\xef\xbf\xbf", "\xf0\x90\x80\x80",
      "\xf4\x8f\xbf\xbf",
      // and what breaks it
      "\x80", "\xbf", "\xc0\x80", "\xc1\xbf", "\xc2", "\xe0\x9f\xbf", "\xed\xa0\x80", "\xe2\x82",
      "\xf0\x8f\xbf\xbf", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\xf8", "\xfe", "\xff"};
  std::mt19937 random(3000);
  std::uniform_int_distribution<std::size_t> length(0, 24);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<std::size_t> ascii_piece(0, 14);
  std::uniform_int_distribution<int> percent(0, 99);
  std::size_t refused = 0;
  for (int round = 0; round < 5000; ++round) {
    std::string body;
    for (std::size_t i = length(random); i > 0; --i) {
      body += percent(random) < 10 ? pieces[piece(random)] : pieces[ascii_piece(random)];
    }
    SCOPED_TRACE(testing::PrintToString(body));
    const auto encoded = orrel::encode_utf8_json_string(body);
    const auto text = http::http_body_text(http::HttpResponse{200, {}, body, ""});
    ASSERT_EQ(orrel::is_utf8(body), text.has_value());
    ASSERT_EQ(encoded.has_value(), text.has_value());
    if (encoded) {
      ASSERT_EQ(std::get<std::string>(encoded->value),
                std::get<std::string>(orrel::encode_json_string(body)->value));
    } else {
      ++refused;
    }
  }
  EXPECT_GT(refused, 500u);
  EXPECT_LT(refused, 4500u);
}

}  // namespace
