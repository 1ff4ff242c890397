/*
 * Checks the exact bytes the client writes for a request. Each WireCase is turned into a request
 * by build, sent to a ScriptedServer that answers once with a fixed reply, and the one request the
 * server recorded is compared byte for byte with the case's expected text, after "{host}" is
 * replaced by the server's address. Two further tests check that a second body also replaces the
 * Content-Length, and that an 8 MiB body arrives whole.
 */
#include <gtest/gtest.h>

#include <http/client.hpp>
#include <string>
#include <vector>

#include "exchange.hpp"
#include "scripted_server.hpp"

namespace {

using http::Method;
using test_support::Reply;
using test_support::ScriptedServer;

// One parameterised case. The name becomes the test's name.
struct WireCase {
  const char* name;
  Method method;
  std::string path;  // appended to http://127.0.0.1:<port>
  std::vector<http::Header> headers;
  // When empty, http_set_body is never called, and the GET cases show that no Content-Length line
  // is written then.
  std::optional<std::string> body;
  // "{host}" stands for 127.0.0.1:<port>.
  std::string expected;
};

// Builds the request the way the bridge does: headers first, then the body.
http::HttpRequest build(const WireCase& c, const std::string& url) {
  // Headers are added in case order, so the expected text also pins down the order in which
  // headers are written.
  auto request = http::http_new_request(c.method, url);
  for (const auto& h : c.headers)
    request = http::http_add_header(std::move(request), h.name, h.value);
  // Only a present body is set. An empty but present body, as in PostEmptyBody, still gives
  // "Content-Length: 0".
  if (c.body) request = http::http_set_body(std::move(request), *c.body);
  return request;
}

class RequestBytes : public testing::TestWithParam<WireCase> {};

TEST_P(RequestBytes, AreExactlyTheseOnTheWire) {
  const auto& c = GetParam();
  // The reply carries its own Content-Length, so the exchange ends without depending on the
  // connection closing.
  ScriptedServer server({Reply{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}});
  auto result = http::http_send(build(c, server.url(c.path)));
  ASSERT_TRUE(result) << http_test::error_text(result);
  EXPECT_EQ(result->body, "ok");
  // Exactly one request must reach the server. A retry or a second connection would fail the size
  // check.
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], http_test::replace_all(c.expected, "{host}",
                                                "127.0.0.1:" + std::to_string(server.port())));
}

// Shared by the POST cases. It is written after Host and before the Content-Length that the body
// adds.
const http::Header kJson{"Content-Type", "application/json"};

// SameNameReplacedInPlace shows that a repeated name overwrites the earlier value at its first
// position, while "x-a" is appended because names are compared by case. In PostBodyUnchanged the
// NUL is appended as a separate std::string because a literal would stop at it. The length 13 is 6
// bytes for the opening brace and quotes, plus 2 for CR LF, 2 for the two-byte sequence, 2 for the
// closing quote and brace, and 1 for the NUL.
INSTANTIATE_TEST_SUITE_P(
    Client, RequestBytes,
    testing::Values(
        WireCase{"GetHasOnlyHost",
                 Method::get,
                 "/api/items",
                 {},
                 {},
                 "GET /api/items HTTP/1.1\r\nHost: {host}\r\n\r\n"},
        WireCase{"JoinedWithoutSlash",
                 Method::get,
                 "/apiitems",
                 {},
                 {},
                 "GET /apiitems HTTP/1.1\r\nHost: {host}\r\n\r\n"},
        WireCase{
            "EmptyPathIsSlash", Method::get, "", {}, {}, "GET / HTTP/1.1\r\nHost: {host}\r\n\r\n"},
        WireCase{"FragmentNotSent",
                 Method::get,
                 "/api/a?x=1#top",
                 {},
                 {},
                 "GET /api/a?x=1 HTTP/1.1\r\nHost: {host}\r\n\r\n"},
        WireCase{"QueryWithoutPathSentAsItIs",
                 Method::get,
                 "?x=1",
                 {},
                 {},
                 "GET ?x=1 HTTP/1.1\r\nHost: {host}\r\n\r\n"},
        WireCase{"BlankStays",
                 Method::get,
                 "/api/a b",
                 {},
                 {},
                 "GET /api/a b HTTP/1.1\r\nHost: {host}\r\n\r\n"},
        WireCase{"ControlCharactersPercentEncoded",
                 Method::get,
                 std::string("/api/a\nb\r\tc\x7F") + std::string(1, '\0') + "\x1F",
                 {},
                 {},
                 "GET /api/a%0Ab%0D%09c%7F%00%1F HTTP/1.1\r\nHost: {host}\r\n\r\n"},
        WireCase{"NonAsciiAndPercentSentRaw",
                 Method::get,
                 "/api/caf\xC3\xA9%41",
                 {},
                 {},
                 "GET /api/caf\xC3\xA9%41 HTTP/1.1\r\nHost: {host}\r\n\r\n"},
        WireCase{"PostJson",
                 Method::post,
                 "/api/items",
                 {kJson},
                 "{}",
                 "POST /api/items HTTP/1.1\r\nHost: {host}\r\nContent-Type: application/json\r\n"
                 "Content-Length: 2\r\n\r\n{}"},
        WireCase{"PostEmptyBody",
                 Method::post,
                 "/api/items",
                 {kJson},
                 "",
                 "POST /api/items HTTP/1.1\r\nHost: {host}\r\nContent-Type: application/json\r\n"
                 "Content-Length: 0\r\n\r\n"},
        WireCase{"PostBodyUnchanged",
                 Method::post,
                 "/api/x",
                 {kJson},
                 std::string("{\"a\":\"\r\n\xC3\xA9\"}") + std::string(1, '\0'),
                 "POST /api/x HTTP/1.1\r\nHost: {host}\r\nContent-Type: application/json\r\n"
                 "Content-Length: 13\r\n\r\n{\"a\":\"\r\n\xC3\xA9\"}" +
                     std::string(1, '\0')},
        WireCase{"SameNameReplacedInPlace",
                 Method::get,
                 "/",
                 {{"X-A", "1"}, {"X-B", "2"}, {"X-A", "3"}, {"x-a", "4"}},
                 {},
                 "GET / HTTP/1.1\r\nHost: {host}\r\nX-A: 3\r\nX-B: 2\r\nx-a: 4\r\n\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Setting a body twice must leave one Content-Length of 3, not the 10 bytes of "first body" and
// not two length lines.
TEST(RequestBytes, SecondBodyReplacesLengthToo) {
  ScriptedServer server({Reply{"HTTP/1.1 204 No Content\r\n\r\n"}});
  auto request = http::http_new_request(Method::post, server.url("/b"));
  request = http::http_set_body(std::move(request), "first body");
  request = http::http_set_body(std::move(request), "abc");
  ASSERT_TRUE(http::http_send(std::move(request)));
  EXPECT_EQ(
      server.requests().at(0),
      http_test::replace_all("POST /b HTTP/1.1\r\nHost: {host}\r\nContent-Length: 3\r\n\r\nabc",
                             "{host}", "127.0.0.1:" + std::to_string(server.port())));
}

// Larger than any socket buffer, so the write goes out in many partial writes.
TEST(RequestBytes, LargeBodyArrivesWhole) {
  // 8 MiB, filled below with a pattern that does not repeat on any short period, so a dropped,
  // doubled or reordered piece changes the bytes that are compared.
  std::string body(8 * 1024 * 1024, '\0');
  // The value is truncated to char. The i / 251 term shifts the pattern as i grows.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 + i / 251);
  ScriptedServer server({Reply{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}});
  auto request =
      http::http_set_body(http::http_new_request(Method::post, server.url("/big")), body);
  auto result = http::http_send(std::move(request));
  ASSERT_TRUE(result) << http_test::error_text(result);
  const auto requests = server.requests();
  const std::string head =
      "POST /big HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
      "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  // The size is checked first so that the substr and compare below cover exactly the head and the
  // body.
  ASSERT_EQ(requests.at(0).size(), head.size() + body.size());
  EXPECT_EQ(requests[0].substr(0, head.size()), head);
  // compare is used instead of EXPECT_EQ so that a failure does not print megabytes of body.
  EXPECT_TRUE(requests[0].compare(head.size(), body.size(), body) == 0);
}

}  // namespace
