#include "url.hpp"

#include <gtest/gtest.h>

#include <string>

#include "request_head.hpp"

// What cannot be seen over a loopback socket: URLs that lead to port 80.
namespace {

using http::detail::Url;

struct SplitCase {
  const char* text;
  Url expected;
};

class SplitUrl : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitUrl, Parts) {
  auto url = http::detail::split_url(GetParam().text);
  ASSERT_TRUE(url);
  EXPECT_EQ(*url, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Client, SplitUrl,
                         testing::Values(SplitCase{"http://localhost:3000/api/x",
                                                   {false, "localhost", 3000, "/api/x", {}}},
                                         SplitCase{"http://h", {false, "h", {}, "/", {}}},
                                         SplitCase{"http://h:/x", {false, "h", {}, "/x", {}}},
                                         SplitCase{"http://h:abc/x", {false, "h", {}, "/x", {}}},
                                         SplitCase{"http://h:99999/x", {false, "h", {}, "/x", {}}},
                                         SplitCase{"http://h:8080?q#f",
                                                   {false, "h", 8080, "?q", "f"}},
                                         SplitCase{"http://h/a#", {false, "h", {}, "/a", ""}},
                                         SplitCase{"http://h/a#b#c", {false, "h", {}, "/a", "b#c"}},
                                         SplitCase{"https://h/s", {true, "h", {}, "/s", {}}}));

TEST(Url, DefaultPorts) {
  EXPECT_EQ(http::detail::connect_port(*http::detail::split_url("http://h:abc/")), 80);
  EXPECT_EQ(http::detail::connect_port(*http::detail::split_url("http://h/")), 80);
  EXPECT_EQ(http::detail::connect_port(*http::detail::split_url("http://h:3000/")), 3000);
}

TEST(Url, RedirectWithNonNumericPortGoesToPort80AndNamesNone) {
  const Url current = *http::detail::split_url("http://localhost:3000/api/a");
  auto next = http::detail::redirect_url(current, "http://example.test:port/x");
  ASSERT_TRUE(next);
  EXPECT_EQ(http::detail::connect_port(*next), 80);
  EXPECT_EQ(http::detail::request_head(http::Method::Get, *next, {}),
            "GET /x HTTP/1.1\r\nHost: example.test\r\n\r\n");
}

TEST(Url, RelativeLocationKeepsSchemeHostAndNamedPort) {
  auto with_port = http::detail::redirect_url(*http::detail::split_url("http://h:81/a?q"), "/b");
  EXPECT_EQ(http::detail::url_text(*with_port), "http://h:81/b");
  auto without = http::detail::redirect_url(*http::detail::split_url("http://h/a#f"), "/b");
  EXPECT_EQ(http::detail::url_text(*without), "http://h/b#f");
}

TEST(Url, HostLineWithoutPortWhenNoneNamed) {
  EXPECT_EQ(http::detail::request_head(http::Method::Post, *http::detail::split_url("http://h/p"),
                                       {{"Content-Length", "0"}}),
            "POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\n\r\n");
}

}  // namespace
