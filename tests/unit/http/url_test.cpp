/*
 * Checks URL splitting, port choice, request-head text and redirect resolution against tables of
 * inputs and expected results. split_url turns text into a Url or a Failure. The Url holds a flag
 * set for https, the host, an optional port, the path with its query, and an optional fragment.
 * connect_port turns a Url into the port to dial, and redirect_url resolves a location against the
 * current Url. request_head writes the request line and the Host header. shown renders either
 * outcome as one string, so the redirect tables compare success and failure rows the same way.
 */
#include "url.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "redirect_url.hpp"
#include "request_head.hpp"

// What cannot be seen over a loopback socket: URLs that lead to port 80 or to other hosts.
namespace {

using http::Failure;
using http::detail::Url;

// The URL's text, or the failure's.
std::string shown(const std::expected<Url, Failure>& url) {
  // Failures get the "error: " prefix, so a resolved URL never matches a failure row by accident.
  // The failure tables below depend on this exact prefix and on http_error_text's wording.
  return url ? http::detail::url_text(*url) : "error: " + http::http_error_text({url.error()});
}

struct SplitCase {
  const char* text;
  // Either the Url that split_url must return, field by field, or the exact Failure it must
  // report.
  std::expected<Url, Failure> expected;
};

class SplitUrl : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitUrl, Parts) {
  const auto url = http::detail::split_url(GetParam().text);
  // The result's text is streamed into the failure message, so a mismatch shows what split_url
  // actually produced.
  EXPECT_EQ(url, GetParam().expected) << shown(url);
}

// Shared by every row whose port text is not a decimal number from 0 to 65535.
const auto kBadPort = std::unexpected(Failure::invalid_port);

// The rows pin down split_url's rules. An empty port after ':' counts as no port named, and
// leading zeros are accepted ("00080" gives 80). A query may follow the host directly and is kept
// as the path ("?q"). Everything after the first '#' is the fragment, and an empty fragment stays
// "" rather than becoming none. Only the lowercase schemes http and https are accepted.
INSTANTIATE_TEST_SUITE_P(
    Client, SplitUrl,
    testing::Values(SplitCase{"http://localhost:3000/api/x",
                              Url{false, "localhost", 3000, "/api/x", {}}},
                    SplitCase{"http://h", Url{false, "h", {}, "/", {}}},
                    SplitCase{"http://h:/x", Url{false, "h", {}, "/x", {}}},
                    SplitCase{"http://h:0/x", Url{false, "h", 0, "/x", {}}},
                    SplitCase{"http://h:65535", Url{false, "h", 65535, "/", {}}},
                    SplitCase{"http://h:00080/", Url{false, "h", 80, "/", {}}},
                    SplitCase{"http://h:8080?q#f", Url{false, "h", 8080, "?q", "f"}},
                    SplitCase{"http://h/a#", Url{false, "h", {}, "/a", ""}},
                    SplitCase{"http://h/a#b#c", Url{false, "h", {}, "/a", "b#c"}},
                    SplitCase{"https://h/s", Url{true, "h", {}, "/s", {}}},
                    // A port that is not a number in range must not turn into the default port.
                    SplitCase{"http://h:abc/x", kBadPort}, SplitCase{"http://h:99999/x", kBadPort},
                    SplitCase{"http://h:65536", kBadPort},
                    // 2^32 + 80: must not wrap around to 80.
                    SplitCase{"http://h:4294967376/", kBadPort},
                    SplitCase{"http://h:-1/", kBadPort}, SplitCase{"http://h: 80/", kBadPort},
                    SplitCase{"http://h:80x?q", kBadPort},
                    SplitCase{"ftp://h/", std::unexpected(Failure::invalid_protocol)},
                    SplitCase{"HTTP://h/", std::unexpected(Failure::invalid_protocol)}));

// An empty port and a missing port both dial 80; a named port is used as it stands.
TEST(Url, DefaultPorts) {
  EXPECT_EQ(http::detail::connect_port(*http::detail::split_url("http://h:/")), 80);
  EXPECT_EQ(http::detail::connect_port(*http::detail::split_url("http://h/")), 80);
  EXPECT_EQ(http::detail::connect_port(*http::detail::split_url("http://h:3000/")), 3000);
}

// The empty port dials 80, yet the Host line carries the bare host with no ":80", because no port
// was written in the location.
TEST(Url, RedirectWithEmptyPortGoesToPort80AndNamesNone) {
  const Url current = *http::detail::split_url("http://localhost:3000/api/a");
  auto next = http::detail::redirect_url(current, "http://example.test:/x");
  ASSERT_TRUE(next);
  EXPECT_EQ(http::detail::connect_port(*next), 80);
  EXPECT_EQ(http::detail::request_head(http::Method::get, *next, {}),
            "GET /x HTTP/1.1\r\nHost: example.test\r\n\r\n");
}

// A path-only location takes the scheme, host and any named port from the current URL. It drops
// the old query and carries the old fragment over.
TEST(Url, RelativeLocationKeepsSchemeHostAndNamedPort) {
  auto with_port = http::detail::redirect_url(*http::detail::split_url("http://h:81/a?q"), "/b");
  EXPECT_EQ(http::detail::url_text(*with_port), "http://h:81/b");
  auto without = http::detail::redirect_url(*http::detail::split_url("http://h/a#f"), "/b");
  EXPECT_EQ(http::detail::url_text(*without), "http://h/b#f");
}

TEST(Url, HostLineWithoutPortWhenNoneNamed) {
  // With no port named, the Host line has no port. The extra header fields come after the Host
  // line.
  EXPECT_EQ(http::detail::request_head(http::Method::post, *http::detail::split_url("http://h/p"),
                                       {{"Content-Length", "0"}}),
            "POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\n\r\n");
}

struct ResolveCase {
  const char* base;
  const char* location;
  // The new URL's text, or "error: " and the failure's.
  std::string expected;
};

// Pure computation: one test per table, not one per row.
void expect_resolved(std::span<const ResolveCase> cases) {
  // The loop keeps going after a mismatch, so one run reports every failing row, each tagged with
  // its location and base.
  for (const auto& c : cases) {
    // The split base is dereferenced without a check, so every base in these tables must be text
    // that split_url accepts.
    const auto next = http::detail::redirect_url(*http::detail::split_url(c.base), c.location);
    EXPECT_EQ(shown(next), c.expected) << "the location \"" << c.location << "\" from " << c.base;
  }
}

// This base has several path segments, a parameter and a query. Relative locations can therefore
// step up through segments and replace or keep each part.
constexpr const char* kRfcBase = "http://a/b/c/d;p?q";

// RFC 3986 section 5.4, every example. "//g" gives "http://g/" here: an empty path is written as
// "/". "g:h" and "http:g" name other schemes than http, so they fail (the table of failures).
const ResolveCase kRfc3986Normal[] = {{kRfcBase, "g", "http://a/b/c/g"},
                                      {kRfcBase, "./g", "http://a/b/c/g"},
                                      {kRfcBase, "g/", "http://a/b/c/g/"},
                                      {kRfcBase, "/g", "http://a/g"},
                                      {kRfcBase, "//g", "http://g/"},
                                      {kRfcBase, "?y", "http://a/b/c/d;p?y"},
                                      {kRfcBase, "g?y", "http://a/b/c/g?y"},
                                      {kRfcBase, "#s", "http://a/b/c/d;p?q#s"},
                                      {kRfcBase, "g#s", "http://a/b/c/g#s"},
                                      {kRfcBase, "g?y#s", "http://a/b/c/g?y#s"},
                                      {kRfcBase, ";x", "http://a/b/c/;x"},
                                      {kRfcBase, "g;x", "http://a/b/c/g;x"},
                                      {kRfcBase, "g;x?y#s", "http://a/b/c/g;x?y#s"},
                                      {kRfcBase, "", "http://a/b/c/d;p?q"},
                                      {kRfcBase, ".", "http://a/b/c/"},
                                      {kRfcBase, "./", "http://a/b/c/"},
                                      {kRfcBase, "..", "http://a/b/"},
                                      {kRfcBase, "../", "http://a/b/"},
                                      {kRfcBase, "../g", "http://a/b/g"},
                                      {kRfcBase, "../..", "http://a/"},
                                      {kRfcBase, "../../", "http://a/"},
                                      {kRfcBase, "../../g", "http://a/g"}};

TEST(RedirectUrl, Rfc3986Examples) {
  expect_resolved(kRfc3986Normal);
}

// Surplus ".." segments stop at the root, and dot segments inside a query or fragment stay as
// written. Names that merely contain dots, such as "g." or "..g", are not dot segments.
const ResolveCase kRfc3986Abnormal[] = {{kRfcBase, "../../../g", "http://a/g"},
                                        {kRfcBase, "../../../../g", "http://a/g"},
                                        {kRfcBase, "/./g", "http://a/g"},
                                        {kRfcBase, "/../g", "http://a/g"},
                                        {kRfcBase, "g.", "http://a/b/c/g."},
                                        {kRfcBase, ".g", "http://a/b/c/.g"},
                                        {kRfcBase, "g..", "http://a/b/c/g.."},
                                        {kRfcBase, "..g", "http://a/b/c/..g"},
                                        {kRfcBase, "./../g", "http://a/b/g"},
                                        {kRfcBase, "./g/.", "http://a/b/c/g/"},
                                        {kRfcBase, "g/./h", "http://a/b/c/g/h"},
                                        {kRfcBase, "g/../h", "http://a/b/c/h"},
                                        {kRfcBase, "g;x=1/./y", "http://a/b/c/g;x=1/y"},
                                        {kRfcBase, "g;x=1/../y", "http://a/b/c/y"},
                                        {kRfcBase, "g?y/./x", "http://a/b/c/g?y/./x"},
                                        {kRfcBase, "g?y/../x", "http://a/b/c/g?y/../x"},
                                        {kRfcBase, "g#s/./x", "http://a/b/c/g#s/./x"},
                                        {kRfcBase, "g#s/../x", "http://a/b/c/g#s/../x"}};

TEST(RedirectUrl, Rfc3986AbnormalExamples) {
  expect_resolved(kRfc3986Abnormal);
}

// A network-path location ("//...") replaces the host and port and still has its dot segments
// resolved. A bare host gets the path "/".
const ResolveCase kClient[] = {
    {"http://localhost:3000/api/a", "other", "http://localhost:3000/api/other"},
    {"http://localhost:3000/api/a", "?q=1", "http://localhost:3000/api/a?q=1"},
    {"http://localhost:3000/api/a", "//127.0.0.1:4000/x/../y", "http://127.0.0.1:4000/y"},
    {"http://localhost:3000/api/a", "//other", "http://other/"},
    // A "://" in the query does not make the location a whole URL.
    {"http://h:81/a", "/go?to=http://x", "http://h:81/go?to=http://x"},
    {"http://h:81/a/b", "go?to=http://x/../y", "http://h:81/a/go?to=http://x/../y"},
    // A base without a path: the merged path starts at "/".
    {"http://h?q", "g", "http://h/g"},
    {"http://h?q", "?y", "http://h?y"},
    {"http://h?q", "", "http://h?q"},
    // The fragment of the URL left behind stays unless the location has one.
    {"http://h/a/b#f", "c", "http://h/a/c#f"},
    {"http://h/a/b#f", "#g", "http://h/a/b#g"},
    {"http://h/a/b#f", "//k/x", "http://k/x#f"},
    // A whole URL is taken as it stands.
    {"http://h/a", "http://k:82/x/../y?z", "http://k:82/x/../y?z"},
    {"http://h/a", "https://k/s", "https://k/s"}};

TEST(RedirectUrl, Locations) {
  expect_resolved(kClient);
}

// These are the exact messages shown produces for redirect failures, so a change in wording fails
// these rows.
const std::string kBadProtocol =
    "error: was redirected to an absolute url with an invalid protocol";
const std::string kBadRedirectPort =
    "error: was redirected to a url whose port is not a number from 0 to 65535";

// A bad port fails in the same way whether it comes in a whole URL or in a network-path location
// such as "//h:99999/x".
const ResolveCase kFailures[] = {{kRfcBase, "g:h", kBadProtocol},
                                 {kRfcBase, "http:g", kBadProtocol},
                                 {kRfcBase, "ftp://h/x", kBadProtocol},
                                 {kRfcBase, "mailto:x@h", kBadProtocol},
                                 {kRfcBase, "HTTP://h/", kBadProtocol},
                                 {kRfcBase, "http://example.test:port/x", kBadRedirectPort},
                                 {kRfcBase, "http://h:65536/x", kBadRedirectPort},
                                 {kRfcBase, "http://h:4294967376/", kBadRedirectPort},
                                 {kRfcBase, "//h:99999/x", kBadRedirectPort},
                                 {kRfcBase, "//h:x", kBadRedirectPort}};

TEST(RedirectUrl, Failures) {
  expect_resolved(kFailures);
}

}  // namespace
