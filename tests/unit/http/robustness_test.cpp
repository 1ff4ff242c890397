#include <gtest/gtest.h>

#include <cstdint>
#include <http/client.hpp>
#include <random>
#include <string>

#include "exchange.hpp"
#include "scripted_server.hpp"

namespace {

using test_support::Reply;
using test_support::ScriptedServer;

const std::string kSized = "HTTP/1.1 200 OK\r\nContent-Length: 11\r\nX: y\r\n\r\nhello world";
const std::string kChunked =
    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n1;e\r\n \r\n0\r\n\r\n";
// Relative, so that no mangling of it can lead away from the test's server.
const std::string kRedirect = "HTTP/1.1 302 Found\r\nLocation: next\r\n\r\n";
const std::string kToTheEnd = "HTTP/1.1 200 OK\r\n\r\nread to the end";
const std::string kSeeds[] = {kSized, kChunked, kRedirect, kToTheEnd};

// What a followed redirect gets.
const std::string kNext = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nnext";

std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

std::string cut_after(const std::string& text, std::string_view marker) {
  const auto at = text.find(marker);
  EXPECT_NE(at, std::string::npos) << marker;
  return text.substr(0, at + marker.size());
}

constexpr int kError = 0;

struct MangledCase {
  const char* name;
  std::string response;
  int status;            // kError: the exchange fails
  std::string expected;  // the body, or for kError the error text
};

const std::string kEndedEarly = "response body ended early: expected ";
const std::string kBadUtf8 = "response contained invalid utf-8 where valid utf-8 was expected";

const MangledCase kMangled[] = {
    {"SizedCutInStatus", cut_after(kSized, "HTTP/1.1 2"), 2, ""},
    {"SizedCutInLength", cut_after(kSized, "Length: 1"), kError,
     kEndedEarly + "1 bytes, received 0"},
    {"SizedCutInBody", cut_after(kSized, "hello"), kError, kEndedEarly + "11 bytes, received 5"},
    {"SizedLengthNotADigit", replaced(kSized, "11", "1l"), kError, "non-usize content length"},
    {"SizedLengthDigitRepeated", replaced(kSized, "11", "111"), kError,
     kEndedEarly + "111 bytes, received 11"},
    {"SizedBodyByteDropped", replaced(kSized, "world", "orld"), kError,
     kEndedEarly + "11 bytes, received 10"},
    {"SizedBodyByteRepeated", replaced(kSized, "world", "wworld"), 200, "hello wworl"},
    {"SizedBlankLineWithoutCr", replaced(kSized, "y\r\n\r\n", "y\r\n\n"), 200, "hello world"},
    // The length line joins the status line, so the body runs to the end.
    {"SizedStatusLineWithoutLf", replaced(kSized, "OK\r\n", "OK\r"), 200, "hello world"},
    {"SizedLengthWithoutColon", replaced(kSized, "Length:", "Length"), 200, "hello world"},
    // An interim head now; the body bytes are left to be the next head, which has no number.
    {"SizedStatusBecomesInterim", replaced(kSized, "200", "100"), 503, ""},
    {"SizedNonUtf8InHeader", replaced(kSized, "X: y", "X: \x80y"), kError, kBadUtf8},

    {"ChunkSizeTooLarge", replaced(kChunked, "\r\n5\r\n", "\r\nf\r\n"), kError,
     "chunk did not end after reading the expected amount of bytes"},
    // The chunk takes the CR; the bare LF that is left still ends it.
    {"ChunkDataByteDropped", replaced(kChunked, "hello", "hell"), 200, "hell\r "},
    {"ChunkedCutAfterFirstChunk", cut_after(kChunked, "hello\r\n"), kError,
     "chunked response body ended early: received 5 bytes, and the last chunk never came"},
    {"ChunkedCutInFirstChunk", cut_after(kChunked, "hel"), kError,
     "chunked response body ended early: expected at least 5 bytes, received 3"},
    {"ChunkedCutInLastChunk", cut_after(kChunked, "\r\n0"), 200, "hello "},
    {"ChunkedCodingMisspelled", replaced(kChunked, "chunked", "chunkedd"), 200,
     "5\r\nhello\r\n1;e\r\n \r\n0\r\n\r\n"},
    // "1e" is 30 bytes, and only 8 follow.
    {"ChunkExtensionSeparatorDropped", replaced(kChunked, "1;e", "1e"), kError,
     "chunked response body ended early: expected at least 35 bytes, received 13"},
    {"LastChunkSizeNotHex", replaced(kChunked, "\r\n0\r\n", "\r\n:\r\n"), kError,
     "non-usize chunk length with transfer-encoding: chunked"},

    {"RedirectBecomesPermanent", replaced(kRedirect, "302", "308"), 308, ""},
    {"RedirectStatusNotANumber", replaced(kRedirect, "302", "3O2"), 503, ""},
    {"RedirectCutInStatus", cut_after(kRedirect, "HTTP/1.1 30"), 30, ""},
    {"RedirectLocationNameMangled", replaced(kRedirect, "Location", "Locatio"), kError,
     "redirection location header missing"},
    {"RedirectLocationGainsScheme", replaced(kRedirect, "next", "ne:xt"), kError,
     "was redirected to an absolute url with an invalid protocol"},
    {"RedirectLocationRepeated", replaced(kRedirect, "next", "nextnext"), 200, "next"},
    {"RedirectCutBeforeBlankLine", cut_after(kRedirect, "next"), 200, "next"},
    {"RedirectLocationEmpty", replaced(kRedirect, "next", ""), kError,
     "infinite redirection loop detected"},

    {"ToEndBlankLineWithoutCr", replaced(kToTheEnd, "\r\n\r\n", "\r\n\n"), 200, "read to the end"},
    // The body becomes a header line without a colon, which is skipped.
    {"ToEndBlankLineDropped", replaced(kToTheEnd, "\r\n\r\n", "\r\n"), 200, ""},
    {"ToEndStatusBlankDropped", replaced(kToTheEnd, "1.1 200", "1.1200"), 503, "read to the end"},
    {"ToEndStatusDigitRepeated", replaced(kToTheEnd, "200", "2000"), 2000, "read to the end"},
    {"ToEndStatusBecomesSwitching", replaced(kToTheEnd, "200", "101"), 101, "read to the end"},
    {"ToEndNonUtf8InStatus", replaced(kToTheEnd, "OK", "O\xC3K"), kError, kBadUtf8},
    {"Nothing", "", 503, ""},
};

// Each mangled seed gives exactly this. One server per row, so that a redirect gets kNext.
TEST(Robustness, MangledResponsesEndTheCall) {
  for (const auto& c : kMangled) {
    SCOPED_TRACE(c.name);
    ScriptedServer server({Reply{c.response}, Reply{kNext}});
    auto result = http::http_send(http::http_new_request(http::Method::get, server.url("/api/r")));
    if (c.status == kError) {
      EXPECT_EQ(http_test::error_text(result), c.expected);
    } else if (result) {
      EXPECT_EQ(result->status, c.status);
      EXPECT_EQ(result->body, c.expected);
    } else {
      ADD_FAILURE() << http_test::error_text(result);
    }
  }
}

// Seeds with bytes flipped, dropped, repeated and cut off. Every answer must end the call with
// a response or an error, and the sanitizer builds check that nothing is read out of bounds.
std::string mutate(std::mt19937& random, std::string text) {
  const int edits = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < edits && !text.empty(); ++i) {
    const std::size_t at = random() % text.size();
    switch (random() % 5) {
      case 0:
        text[at] = static_cast<char>(random() % 256);
        break;
      case 1:
        text.erase(at, 1 + random() % 3);
        break;
      case 2:
        text.insert(at, text.substr(at, 1 + random() % 8));
        break;
      case 3:
        text.resize(at);
        break;
      default:
        text.insert(at, 1, "\r\n:;0 fF\xC3\x80"[random() % 11]);
        break;
    }
  }
  return text;
}

TEST(Robustness, RandomlyMangledResponsesEndTheCall) {
  std::mt19937 random(20240611);
  std::vector<std::string> responses;
  while (responses.size() < 400) {
    auto response = mutate(random, kSeeds[responses.size() % std::size(kSeeds)]);
    // Without "//" no location can name another host.
    if (response.find("//") == std::string::npos) responses.push_back(std::move(response));
  }
  // Redirects, if a mangled response still is one, go to the same server and take the next one.
  ScriptedServer server(
      [&](std::size_t index) { return Reply{responses[index % responses.size()]}; });
  int successes = 0;
  for (std::size_t i = 0; i < responses.size(); ++i) {
    auto result = http::http_send(http::http_new_request(http::Method::get, server.url("/r")));
    if (result) {
      ++successes;
      (void)http::http_body_text(*result);
    } else {
      EXPECT_FALSE(http::http_error_text(result.error()).empty());
    }
  }
  EXPECT_GT(successes, 0);
}

}  // namespace
