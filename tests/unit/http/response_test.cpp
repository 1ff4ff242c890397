/*
 * Checks how the client turns response bytes into a status, headers and body, or into an error
 * text. The FramingCase table runs twice, once with the response sent whole and once one byte at a
 * time. kError marks the cases where the exact error text is compared instead. Other tests cover
 * the order and trimming of headers, dropping interim heads, the exact limits max_head_bytes and
 * max_head_lines, heads that never end, and a large body under each body framing. Most of them go
 * through get_from, which uses one fresh server per exchange.
 */
#include <gtest/gtest.h>

#include <asio/error.hpp>
#include <http/client.hpp>
#include <string>
#include <system_error>
#include <tuple>

#include "exchange.hpp"
#include "scripted_server.hpp"

namespace {

using End = test_support::Reply::End;
using test_support::Reply;
using test_support::ScriptedServer;

// Used as the sentinel for an expected failure, since no case expects status 0.
constexpr int kError = 0;

struct FramingCase {
  const char* name;
  std::string response;
  // How the scripted server finishes after the response. KeepOpen goes with the cases that expect
  // the client to stop on framing alone, and Reset with those that expect the reset error text.
  End end;
  int status;  // kError: the exchange fails
  // The body, or for kError the error text; "{reset}" stands for the system's text for a
  // connection reset by the peer.
  std::string expected;
};

// Builds the expected text from the platform's own message and code for a connection reset, so the
// reset cases match on every system.
std::string reset_text() {
  const std::error_code ec = asio::error::connection_reset;
  return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

// Each field must already end in CRLF. The extra CRLF is the blank line, so head("") has no
// framing headers and the body is read until the connection closes.
std::string head(std::string_view fields) {
  return "HTTP/1.1 200 OK\r\n" + std::string(fields) + "\r\n";
}

// The chunk text follows the blank line directly and must carry its own sizes and last chunk.
std::string chunked(std::string_view chunks) {
  return head("Transfer-Encoding: chunked\r\n") + std::string(chunks);
}

// Shared by the cases where the 5-byte chunk arrived but the connection closed before a zero-size
// chunk.
const std::string kEndedAtChunk5 =
    "chunked response body ended early: received 5 bytes, and the last chunk never came";

// The "expected at least" counts are cumulative over the chunks. In ChunkCutShort the size "a" is
// 10 and 5 bytes arrive. In SecondChunkCutShort 5 + 4 = 9 are expected and 5 + 2 = 7 are received.
// An empty or unreadable status line gives status 503 with whatever body follows, not an error.
const FramingCase kCases[] = {
    {"ContentLength", head("Content-Length: 5\r\n") + "hello", End::Close, 200, "hello"},
    {"BareLineFeeds", "HTTP/1.1 200 OK\nContent-Length: 5\n\nhello", End::Close, 200, "hello"},
    {"NotFoundBodyIsTheResult", "HTTP/1.1 404 Not Found\r\nContent-Length: 12\r\n\r\nno such item",
     End::Close, 404, "no such item"},
    {"ServerErrorBodyIsTheResult",
     "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 16\r\n\r\n{\"error\":\"boom\"}",
     End::Close, 500, "{\"error\":\"boom\"}"},
    {"NoContentIgnoresBody", "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\nhello",
     End::Close, 204, ""},
    {"NotModifiedDoesNotWaitForBody", "HTTP/1.1 304 Not Modified\r\nContent-Length: 5\r\n\r\n",
     End::KeepOpen, 304, ""},
    {"Chunked", chunked("5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"), End::Close, 200, "hello world"},
    {"ChunkedEndsAtLastChunk", chunked("5\r\nhello\r\n0\r\n"), End::KeepOpen, 200, "hello"},
    {"ChunkedLenient",
     "HTTP/1.1 200 OK\r\ntransfer-ENCODING:   Chunked  \r\n\r\n"
     "5;name=value\r\nhello\r\nA\r\n0123456789\r\n3\nabc\n0\r\nTrailer: x\r\n\r\n",
     End::Close, 200, "hello0123456789abc"},
    {"ChunkedWinsOverLength",
     head("Content-Length: 2\r\nTransfer-Encoding: chunked\r\n") + "3\r\nabc\r\n0\r\n\r\n",
     End::Close, 200, "abc"},
    {"OtherCodingReadsToClose", head("Transfer-Encoding: gzip, chunked\r\n") + "3\r\nabc",
     End::Close, 200, "3\r\nabc"},
    {"ReadToClose", head("") + "until the end", End::Close, 200, "until the end"},
    {"LengthDoesNotWaitForClose", head("Content-Length: 3\r\n") + "abc", End::KeepOpen, 200, "abc"},
    {"ZeroLength", head("Content-Length: 0\r\n"), End::KeepOpen, 200, ""},
    {"NothingSentIsAnEmptyResponse", "", End::Close, 503, ""},
    {"StatusWithoutNumber", "HTTP/1.1 abc\r\n\r\nx", End::Close, 503, "x"},
    {"StatusWithoutReason", "HTTP/1.1 201\r\nContent-Length: 1\r\n\r\nx", End::Close, 201, "x"},
    {"StatusLineOfOneWord", "hello\r\n\r\n", End::Close, 503, ""},
    {"StatusTooLarge", "HTTP/1.1 99999999999 OK\r\n\r\n", End::Close, 503, ""},
    {"HeadersEndWithTheConnection", "HTTP/1.1 200 OK\r\nX: y", End::Close, 200, ""},
    {"InvalidUtf8InStatusLine", "HTTP/1.1 200 \xFF\r\n\r\n", End::Close, kError,
     "response contained invalid utf-8 where valid utf-8 was expected"},
    {"InvalidUtf8InHeader", head("X: \xC3\r\n"), End::Close, kError,
     "response contained invalid utf-8 where valid utf-8 was expected"},
    {"LengthNotANumber", head("Content-Length: abc\r\n"), End::Close, kError,
     "non-usize content length"},
    {"LengthNegative", head("Content-Length: -1\r\n"), End::Close, kError,
     "non-usize content length"},
    {"LengthTwoNumbers", head("Content-Length: 1 2\r\n") + "12", End::Close, kError,
     "non-usize content length"},
    {"LengthEmpty", head("Content-Length:\r\n"), End::Close, kError, "non-usize content length"},
    {"LengthOverflows", head("Content-Length: 18446744073709551616\r\n"), End::Close, kError,
     "non-usize content length"},
    {"LengthHugeButBodyShort", head("Content-Length: 18446744073709551615\r\n") + "abc", End::Close,
     kError, "response body ended early: expected 18446744073709551615 bytes, received 3"},
    {"BodyShorterThanLength", head("Content-Length: 10\r\n") + "hello", End::Close, kError,
     "response body ended early: expected 10 bytes, received 5"},
    {"LengthButNoBlankLine", "HTTP/1.1 200 OK\r\nContent-Length: 3", End::Close, kError,
     "response body ended early: expected 3 bytes, received 0"},
    {"ChunkSizeNotHex", chunked("zz\r\n"), End::Close, kError,
     "non-usize chunk length with transfer-encoding: chunked"},
    {"ChunkSizeEmpty", chunked("\r\nhello"), End::Close, kError,
     "non-usize chunk length with transfer-encoding: chunked"},
    {"ChunkSizeOverflows", chunked("10000000000000000\r\n"), End::Close, kError,
     "non-usize chunk length with transfer-encoding: chunked"},
    {"ChunkLongerThanSize", chunked("5\r\nhelloX\r\n0\r\n\r\n"), End::Close, kError,
     "chunk did not end after reading the expected amount of bytes"},
    {"ChunkCrWithoutLf", chunked("5\r\nhello\rX\n0\r\n\r\n"), End::Close, kError,
     "chunk did not end after reading the expected amount of bytes"},
    {"ChunkCutShort", chunked("a\r\nhello"), End::Close, kError,
     "chunked response body ended early: expected at least 10 bytes, received 5"},
    {"SecondChunkCutShort", chunked("5\r\nhello\r\n4\r\nab"), End::Close, kError,
     "chunked response body ended early: expected at least 9 bytes, received 7"},
    {"HugeChunkCutShort", chunked("FFFFFFFFFFFFFFFF\r\nabc"), End::Close, kError,
     "chunked response body ended early: expected at least 18446744073709551615 bytes, received 3"},
    {"NoLastChunk", chunked("5\r\nhello\r\n"), End::Close, kError, kEndedAtChunk5},
    {"NoLineEndAfterChunk", chunked("5\r\nhello"), End::Close, kError, kEndedAtChunk5},
    {"NoLfAfterChunk", chunked("5\r\nhello\r"), End::Close, kError, kEndedAtChunk5},
    {"NoChunkAtAll", chunked(""), End::Close, kError,
     "chunked response body ended early: received 0 bytes, and the last chunk never came"},
    {"ContinueThenFinal", "HTTP/1.1 100 Continue\r\n\r\n" + head("Content-Length: 2\r\n") + "ok",
     End::Close, 200, "ok"},
    {"SeveralInterimHeadsWithHeaders",
     "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\nX-Step: 1\r\n\r\n"
     "HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\nLink: </b.js>\r\n\r\n"
     "HTTP/1.1 199 Whatever\r\nContent-Length: 99\r\n\r\n" +
         head("Content-Length: 5\r\n") + "final",
     End::Close, 200, "final"},
    {"InterimWithBareLineFeeds",
     "HTTP/1.1 100 Continue\n\nHTTP/1.1 201 Created\nContent-Length: 2\n\nok", End::Close, 201,
     "ok"},
    {"InterimThenNoContent",
     "HTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n", End::KeepOpen,
     204, ""},
    {"InterimThenFinalWithoutLength", "HTTP/1.1 100 Continue\r\n\r\n" + head("") + "to the end",
     End::Close, 200, "to the end"},
    // After an interim head the connection ends as if nothing had been sent.
    {"InterimThenNothing", "HTTP/1.1 100 Continue\r\n\r\n", End::Close, 503, ""},
    {"SwitchingProtocolsIsFinal", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\nrest",
     End::Close, 101, "rest"},
    {"InvalidUtf8InInterimHead", "HTTP/1.1 103 Early Hints\r\nLink: \xFF\r\n\r\n" + head("") + "x",
     End::Close, kError, "response contained invalid utf-8 where valid utf-8 was expected"},
    {"ResetAfterInterimHead", "HTTP/1.1 100 Continue\r\n\r\n", End::Reset, kError, "{reset}"},
    {"ResetBeforeAnything", "", End::Reset, kError, "{reset}"},
    {"ResetInBody", head("Content-Length: 10\r\n") + "hel", End::Reset, kError, "{reset}"},
    {"ResetInReadToClose", head("") + "partial", End::Reset, kError, "{reset}"},
};

// Every case runs with the response sent whole and sent one byte at a time.
class ResponseFraming : public testing::TestWithParam<std::tuple<FramingCase, bool>> {};

TEST_P(ResponseFraming, GivesTheBodyOrTheError) {
  // byte_by_byte comes from testing::Bool, so every case runs once with each value.
  const auto& [c, byte_by_byte] = GetParam();
  // The third Reply field makes the server send the response one byte at a time, which exercises
  // every split of a line or chunk across reads.
  ScriptedServer server({Reply{c.response, c.end, byte_by_byte}});
  auto result = http::http_send(http::http_new_request(http::Method::get, server.url("/api/x")));
  if (c.status == kError) {
    // "{reset}" is resolved here rather than in the table because its text depends on the
    // platform.
    EXPECT_EQ(http_test::error_text(result), c.expected == "{reset}" ? reset_text() : c.expected);
    return;
  }
  ASSERT_TRUE(result) << http_test::error_text(result);
  EXPECT_EQ(result->status, c.status);
  EXPECT_EQ(result->body, c.expected);
  // No case redirects, so the final URL must still be the one requested.
  EXPECT_EQ(result->url, server.url("/api/x"));
}

INSTANTIATE_TEST_SUITE_P(Client, ResponseFraming,
                         testing::Combine(testing::ValuesIn(kCases), testing::Bool()),
                         [](const auto& info) {
                           // Appends the mode to the case name, so the two runs of a case get
                           // distinct test names.
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_ByteByByte" : "_Whole");
                         });

// Surrounding blanks and tabs are trimmed from values, a line without a colon is dropped, and
// repeated names stay as separate entries in arrival order, with their case kept.
TEST(Response, KeepsHeadersInOrderWithTrimmedValues) {
  ScriptedServer server(
      {Reply{"HTTP/1.1 200 OK\r\nX-One:  a b \r\nx-two:\tc\r\nNoColon\r\n"
             "X-One: again\r\nContent-Length: 0\r\n\r\n"}});
  auto result = http::http_send(http::http_new_request(http::Method::get, server.url("/")));
  ASSERT_TRUE(result) << http_test::error_text(result);
  const std::vector<http::Header> expected{
      {"X-One", "a b"}, {"x-two", "c"}, {"X-One", "again"}, {"Content-Length", "0"}};
  EXPECT_EQ(result->headers, expected);
}

// The server lives only for this call, which is enough because http_send returns only after the
// exchange has ended.
std::expected<http::HttpResponse, http::HttpError> get_from(const Reply& reply) {
  ScriptedServer server({reply});
  return http::http_send(http::http_new_request(http::Method::get, server.url("/")));
}

// Only the final head's headers reach the result. The Link header of the 103 head is discarded.
TEST(Response, InterimHeadersAreNotKept) {
  auto result =
      get_from(Reply{"HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\n"
                     "HTTP/1.1 200 OK\r\nX-Final: yes\r\nContent-Length: 0\r\n\r\n"});
  ASSERT_TRUE(result) << http_test::error_text(result);
  const std::vector<http::Header> expected{{"X-Final", "yes"}, {"Content-Length", "0"}};
  EXPECT_EQ(result->headers, expected);
}

// Built from the library's own limits, so the expected text follows any change to them.
const std::string kHeadTooLarge = "response head too large (over " +
                                  std::to_string(http::max_head_bytes) + " bytes or " +
                                  std::to_string(http::max_head_lines) + " header lines)";

// Far beyond what servers send, and still read.
TEST(ResponseHead, LongLineAndManyLinesAreRead) {
  // This test expects max_head_bytes to exceed this 1 MiB line and max_head_lines to exceed the
  // 100,000 lines below, since both heads must be read.
  const std::string value(1024 * 1024, 'v');
  auto long_line = get_from(Reply{head("X-Long: " + value + "\r\nContent-Length: 2\r\n") + "ok"});
  ASSERT_TRUE(long_line) << http_test::error_text(long_line);
  ASSERT_EQ(long_line->headers.size(), 2u);
  EXPECT_TRUE(long_line->headers[0].value == value);
  EXPECT_EQ(long_line->body, "ok");

  std::string fields;
  for (int i = 0; i < 100'000; ++i)
    fields += "X-" + std::to_string(i) + ": " + std::to_string(i) + "\r\n";
  auto many = get_from(Reply{head(fields + "Content-Length: 2\r\n") + "ok"});
  ASSERT_TRUE(many) << http_test::error_text(many);
  // 100,000 "X-" lines plus the Content-Length line.
  ASSERT_EQ(many->headers.size(), 100'001u);
  // Index 99,999 is the last generated line. This checks that none were lost or reordered.
  EXPECT_EQ(many->headers[99'999], (http::Header{"X-99999", "99999"}));
  EXPECT_EQ(many->body, "ok");
}

// A head of exactly the limit, the blank line included, is read; one byte more is not.
TEST(ResponseHead, ByteLimitIsExact) {
  const std::string status = "HTTP/1.1 200 OK\r\n";
  // frame is the fixed part of the head, so max_head_bytes minus its size leaves exactly the room
  // for the filler value.
  const std::string frame = status + "X: " + "\r\n\r\n";
  const std::string at_limit =
      status + "X: " + std::string(http::max_head_bytes - frame.size(), 'v') + "\r\n\r\n";
  ASSERT_EQ(at_limit.size(), http::max_head_bytes);
  auto fits = get_from(Reply{at_limit + "body"});
  ASSERT_TRUE(fits) << http_test::error_text(fits);
  EXPECT_EQ(fits->body, "body");

  // Re-prefixes the tail after "X: " with "X: v", which makes the head one byte longer than
  // at_limit.
  const std::string over = status + "X: v" + at_limit.substr(status.size() + 3);
  EXPECT_EQ(http_test::error_text(get_from(Reply{over + "body"})), kHeadTooLarge);
  // Interim heads count towards the same limit.
  EXPECT_EQ(http_test::error_text(get_from(Reply{"HTTP/1.1 100 Continue\r\n\r\n" + at_limit})),
            kHeadTooLarge);
}

TEST(ResponseHead, LineLimitIsExact) {
  std::string fields;
  // Each "a:\r\n" is one header line with an empty value. The status line is not counted, since
  // max_head_lines of these lines still fit.
  for (std::size_t i = 0; i < http::max_head_lines; ++i) fields += "a:\r\n";
  auto fits = get_from(Reply{head(fields) + "body"});
  ASSERT_TRUE(fits) << http_test::error_text(fits);
  EXPECT_EQ(fits->headers.size(), http::max_head_lines);
  EXPECT_EQ(fits->body, "body");
  EXPECT_EQ(http_test::error_text(get_from(Reply{head(fields + "a:\r\n") + "body"})),
            kHeadTooLarge);
}

// start is sent once, then repeated is sent over and over.
struct EndlessCase {
  const char* name;
  std::string start;
  std::string repeated;
};

class EndlessHead : public testing::TestWithParam<EndlessCase> {};

// The server would stream far more than the limit; the client must stop at the limit and fail,
// not hold it all and then take the cut-off head for a response.
TEST_P(EndlessHead, FailsAtTheLimit) {
  const auto& c = GetParam();
  Reply reply{c.start};
  reply.repeated = c.repeated;
  // Eight times the byte limit, which is far past the point where the client must give up.
  reply.repeated_bytes = 8 * http::max_head_bytes;
  EXPECT_EQ(http_test::error_text(get_from(reply)), kHeadTooLarge);
}

INSTANTIATE_TEST_SUITE_P(
    Client, EndlessHead,
    testing::Values(EndlessCase{"StatusLine", "HTTP/1.1 200 ", "a"},
                    EndlessCase{"HeaderLine", "HTTP/1.1 200 OK\r\nX: ", "a"},
                    EndlessCase{"HeaderLines", "HTTP/1.1 200 OK\r\n", "X-Again: and again\r\n"},
                    EndlessCase{"InterimHeads", "", "HTTP/1.1 100 Continue\r\n\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// 1 MiB plus 17, so the size is not a multiple of either chunk size. With 65536-byte chunks the
// last chunk is 17 bytes, and with 1000-byte chunks it is 593.
std::string big_body() {
  std::string body(1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
  return body;
}

// Writes each piece's size in lowercase hex without leading zeros, then ends with the zero-size
// chunk and the blank line.
std::string as_chunks(const std::string& body, std::size_t size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t at = 0; at < body.size(); at += size) {
    const auto piece = body.substr(at, size);
    std::string length;
    // Builds the digits from least to most significant by inserting at the front. For example,
    // 65536 becomes "10000" and 17 becomes "11". piece is never empty inside the loop, so length
    // always has at least one digit.
    for (auto n = piece.size(); n != 0; n /= 16) length.insert(length.begin(), kHex[n % 16]);
    out += length + "\r\n" + piece + "\r\n";
  }
  return out + "0\r\n\r\n";
}

TEST(Response, LargeBodiesArriveWholeInEveryFraming) {
  const std::string body = big_body();
  // Framed by Content-Length, as large chunks, as small chunks, and as a body read until the
  // connection closes.
  const std::string framings[] = {
      head("Content-Length: " + std::to_string(body.size()) + "\r\n") + body,
      chunked(as_chunks(body, 65536)),
      chunked(as_chunks(body, 1000)),
      head("") + body,
  };
  for (const auto& response : framings) {
    ScriptedServer server({Reply{response}});
    auto result = http::http_send(http::http_new_request(http::Method::get, server.url("/")));
    // The pointer difference gives the framing's index in the failure message.
    ASSERT_TRUE(result) << http_test::error_text(result) << " for framing "
                        << (&response - framings);
    // EXPECT_TRUE on == avoids printing a megabyte body on failure.
    EXPECT_TRUE(result->body == body);
  }
}

}  // namespace
