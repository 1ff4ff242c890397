// The HTTP client on Windows (Winsock through asio) against a server on the
// Linux side of loopback, started by `wine_run.py --linux-server`.

#include <gtest/gtest.h>

#include <cstdlib>
#include <http/client.hpp>
#include <string>

namespace {

// An unset variable gives an empty string, so SetUp can test both ports with empty().
std::string port_from(const char* variable) {
  const char* value = std::getenv(variable);
  return value ? value : "";
}

class LinuxServer : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no request goes to a port of "".
  void SetUp() override {
    port_ = port_from("LUMRA_LINUX_SERVER_PORT");
    closed_port_ = port_from("LUMRA_CLOSED_PORT");
    if (port_.empty() || closed_port_.empty()) {
      GTEST_FAIL() << "run through tests/windows/wine_run.py --linux-server";
    }
  }

  std::string url(const std::string& host, const std::string& path) const {
    return "http://" + host + ":" + port_ + path;
  }

  // The port of the running server; closed_port_ is one where connections are refused.
  std::string port_;
  std::string closed_port_;
};

TEST_F(LinuxServer, GetReadsTheWholeBodyByAddressAndByName) {
  // The server listens on 127.0.0.1 only: "localhost" may come back as ::1
  // first, and the client must go on to the next address.
  for (const char* host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    // The same path is requested for each host, so both hosts must return the same full body.
    auto response =
        http::http_send(http::http_new_request(http::Method::get, url(host, "/api/items")));
    ASSERT_TRUE(response.has_value()) << http::http_error_text(response.error());
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, R"({"items":[1,2,3]})");
  }
}

TEST_F(LinuxServer, PostSendsTheBodyWithItsTypeAndLength) {
  const std::string body = R"({"name":"lamp","watts":7})";
  auto request = http::http_new_request(http::Method::post, url("127.0.0.1", "/api/echo"));
  request = http::http_add_header(std::move(request), "Content-Type", "application/json");
  request = http::http_set_body(std::move(request), body);
  auto response = http::http_send(std::move(request));
  ASSERT_TRUE(response.has_value()) << http::http_error_text(response.error());
  // The echo reply is method, content type, byte count and body; this body is 25 bytes, so the
  // expected line is "POST application/json 25 {...}".
  EXPECT_EQ(response->body, "POST application/json " + std::to_string(body.size()) + " " + body);
}

TEST_F(LinuxServer, RedirectIsFollowedToItsTarget) {
  auto response =
      http::http_send(http::http_new_request(http::Method::get, url("127.0.0.1", "/api/moved")));
  ASSERT_TRUE(response.has_value()) << http::http_error_text(response.error());
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, R"({"items":[1,2,3]})");
  // response->url is the address after the redirect, not the one requested.
  EXPECT_EQ(response->url, url("127.0.0.1", "/api/items"));
}

TEST_F(LinuxServer, LargeBodyArrivesWhole) {
  auto response =
      http::http_send(http::http_new_request(http::Method::get, url("127.0.0.1", "/api/big")));
  ASSERT_TRUE(response.has_value()) << http::http_error_text(response.error());
  // 1048583 bytes, checked byte for byte below.
  const std::size_t size = 1024 * 1024 + 7;
  ASSERT_EQ(response->body.size(), size);
  for (std::size_t index = 0; index < size; ++index) {
    // Byte i should be (i*7+3)%251: byte 0 is 3, byte 1 is 10, byte 36 is 4. FAIL returns at the
    // first byte that differs.
    if (static_cast<unsigned char>(response->body[index]) != (index * 7 + 3) % 251) {
      FAIL() << "byte " << index << " differs";
    }
  }
}

TEST_F(LinuxServer, RefusedConnectionIsTheWinsockError) {
  auto response = http::http_send(
      http::http_new_request(http::Method::get, "http://127.0.0.1:" + closed_port_ + "/api/items"));
  ASSERT_FALSE(response.has_value());
  // The refusal must come back as the OsError alternative; any other detail stops the test and
  // prints the error text.
  const auto* os = std::get_if<http::OsError>(&response.error().detail);
  ASSERT_NE(os, nullptr) << http::http_error_text(response.error());
  EXPECT_EQ(os->code, 10061);  // WSAECONNREFUSED
  ASSERT_FALSE(os->message.empty());
  // The message must be a single line, with no line break left over from the system text.
  EXPECT_EQ(os->message.find_first_of("\r\n"), std::string::npos) << os->message;
  EXPECT_EQ(http::http_error_text(response.error()), os->message + " (os error 10061)");
}

}  // namespace
