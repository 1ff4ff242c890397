/*
 * Tests how http_send connects and how it reports connection failures. A refused connection gives
 * the system's message and number, whether the host is an address, a name, or reached through a
 * redirect. Unknown hosts and mid-write resets are OS errors, some URLs fail before any
 * connection, and concurrent calls do not interfere. Each test starts ScriptedServer instances
 * that send fixed raw replies and record the requests they received, so tests check both the
 * result and what reached the server.
 */
#include <gtest/gtest.h>

#include <asio/error.hpp>
#include <http/client.hpp>
#include <string>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

#include "exchange.hpp"
#include "scripted_server.hpp"

namespace {

using http::Method;
using test_support::Reply;
using test_support::ScriptedServer;

// Builds the same form that http_error_text gives an OsError: the message, then the number in
// parentheses. Comparing the whole string checks both parts.
std::string os_text(std::error_code ec) {
  return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

struct RefusedCase {
  const char* name;
  Method method;
  std::string host;
  bool by_redirect;  // reached through a 302 from a live server
};

class Refused : public testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, GivesTheSystemMessageAndNumber) {
  const auto& c = GetParam();
  // The expected error is connection refused, so this port must have no listener.
  const std::string dead =
      "http://" + c.host + ":" + std::to_string(test_support::unused_port()) + "/api/x";
  // The live server exists in every case so its count can be checked: one request when the
  // redirect is followed, none when the dead URL is used directly.
  ScriptedServer live({Reply{"HTTP/1.1 302 Found\r\nLocation: " + dead + "\r\n\r\n"}});
  auto request = http::http_new_request(c.method, c.by_redirect ? live.url("/api/start") : dead);
  // Only POST cases carry a body; the refusal must read the same either way.
  if (c.method == Method::post) request = http::http_set_body(std::move(request), "{}");
  auto result = http::http_send(std::move(request));
  EXPECT_EQ(http_test::error_text(result), os_text(asio::error::connection_refused));
  EXPECT_EQ(live.requests().size(), c.by_redirect ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Client, Refused,
                         testing::Values(RefusedCase{"Get", Method::get, "127.0.0.1", false},
                                         RefusedCase{"Post", Method::post, "127.0.0.1", false},
                                         RefusedCase{"ByName", Method::get, "localhost", false},
                                         RefusedCase{"AfterRedirect", Method::post, "127.0.0.1",
                                                     true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Connect, LocalhostByName) {
  ScriptedServer server({Reply{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi"}});
  const std::string port = std::to_string(server.port());
  auto result =
      http::http_send(http::http_new_request(Method::get, "http://localhost:" + port + "/api"));
  ASSERT_TRUE(result) << http_test::error_text(result);
  EXPECT_EQ(result->body, "hi");
  // The Host header keeps the name as written plus the port, and a plain GET carries no other
  // header.
  EXPECT_EQ(server.requests().at(0), "GET /api HTTP/1.1\r\nHost: localhost:" + port + "\r\n\r\n");
}

// The wording is the resolver's; only the form is ours.
TEST(Connect, UnknownHostIsAnOsError) {
  // The .invalid top-level domain is reserved and never resolves.
  auto result =
      http::http_send(http::http_new_request(Method::get, "http://no-such-host.invalid:3000/"));
  ASSERT_FALSE(result);
  ASSERT_TRUE(std::holds_alternative<http::OsError>(result.error().detail));
  const auto& os = std::get<http::OsError>(result.error().detail);
  EXPECT_FALSE(os.message.empty());
  // Whatever code and wording the resolver gives, the text is the message followed by "(os error
  // N)".
  EXPECT_EQ(http::http_error_text(result.error()),
            os.message + " (os error " + std::to_string(os.code) + ")");
}

struct FirstUrlCase {
  const char* name;
  std::string url;
  std::string expected;
};

class FirstUrl : public testing::TestWithParam<FirstUrlCase> {};

TEST_P(FirstUrl, FailsBeforeConnecting) {
  // No server is needed: port 1 only makes the URL complete, and each expected text comes from the
  // URL check.
  auto result = http::http_send(http::http_new_request(Method::get, GetParam().url));
  EXPECT_EQ(http_test::error_text(result), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Client, FirstUrl,
    testing::Values(
        FirstUrlCase{"Https", "https://127.0.0.1:1/",
                     "request url contains https:// but the https feature is not enabled"},
        FirstUrlCase{"NoScheme", "127.0.0.1:1/", "the url does not start with http:// or https://"},
        FirstUrlCase{"OtherScheme", "ftp://127.0.0.1:1/",
                     "the url does not start with http:// or https://"},
        FirstUrlCase{
            "NonAsciiHost", "http://\xC3\xA9.example:1/",
            "non-ascii urls needs to be converted into punycode, and the feature is missing"}),
    [](const auto& info) { return std::string(info.param.name); });

// A server that drops the connection while a large body is still going out: whichever of the
// write or the read notices first, the failure is the system's.
TEST(Connect, ResetWhileWritingIsAnOsError) {
  // An empty reply that ends in a reset, so the server never answers.
  ScriptedServer server({Reply{"", Reply::End::Reset, false, false}});
  auto request = http::http_set_body(http::http_new_request(Method::post, server.url("/")),
                                     std::string(32 * 1024 * 1024, 'x'));
  auto result = http::http_send(std::move(request));
  ASSERT_FALSE(result);
  ASSERT_TRUE(std::holds_alternative<http::OsError>(result.error().detail))
      << http_test::error_text(result);
  const auto code = std::get<http::OsError>(result.error().detail).code;
  // OsError holds the code as a plain number, so asio's codes are compared by value.
  EXPECT_TRUE(code == asio::error_code(asio::error::connection_reset).value() ||
              code == asio::error_code(asio::error::broken_pipe).value())
      << http_test::error_text(result);
}

// Calls share nothing: many at once, each with its own server, all get their own answer.
TEST(Connect, ConcurrentCallsAreIndependent) {
  constexpr int kCalls = 8;
  std::vector<std::unique_ptr<ScriptedServer>> servers;
  for (int i = 0; i < kCalls; ++i) {
    const std::string body = "answer " + std::to_string(i);
    // Each server first redirects to /final and then answers with its own index. A call that
    // reached another call's server, or shared redirect state with it, would return the wrong
    // number.
    servers.push_back(std::make_unique<ScriptedServer>(std::vector<Reply>{
        Reply{"HTTP/1.1 302 Found\r\nLocation: /final\r\n\r\n"},
        Reply{"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
              body}}));
  }
  std::vector<std::string> bodies(kCalls);
  std::vector<std::thread> threads;
  for (int i = 0; i < kCalls; ++i) {
    threads.emplace_back([&, i] {
      auto result = http::http_send(http::http_set_body(
          http::http_new_request(Method::post, servers[i]->url("/start")), "payload"));
      // Each thread writes only its own slot, so no lock is needed. An error is stored as text so
      // that it shows up in the comparison below.
      bodies[i] = result ? result->body : http::http_error_text(result.error());
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < kCalls; ++i) EXPECT_EQ(bodies[i], "answer " + std::to_string(i));
}

}  // namespace
