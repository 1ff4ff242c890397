#include <gtest/gtest.h>

#include <orrel/url.hpp>
#include <random>

#include "url_round_trip.hpp"

namespace orrel {
namespace {

TEST(ParseUrl, KeepsTheDevelopmentServerAddressAsWritten) {
  const auto url = parse_url("http://localhost:8080/");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->as_string(), "http://localhost:8080/");
  EXPECT_EQ(url->scheme(), "http");
  EXPECT_EQ(url->host(), "localhost");
  EXPECT_EQ(url->port(), 8080);
  EXPECT_EQ(url->path(), "/");
  EXPECT_EQ(url->query(), std::nullopt);
  EXPECT_EQ(url->fragment(), std::nullopt);
}

TEST(ParseUrl, TakesApartEveryComponent) {
  const auto url = parse_url("https://user:pw@Example.COM:8443/a/b?x=1&y#top");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->as_string(), "https://user:pw@example.com:8443/a/b?x=1&y#top");
  EXPECT_EQ(url->username(), "user");
  EXPECT_EQ(url->password(), "pw");
  EXPECT_EQ(url->host(), "example.com");
  EXPECT_EQ(url->port(), 8443);
  EXPECT_EQ(url->path(), "/a/b");
  EXPECT_EQ(url->query(), "x=1&y");
  EXPECT_EQ(url->fragment(), "top");
}

// Valid addresses and their serialised form.
const std::pair<const char*, const char*> serialised[] = {
    {"http://localhost:8080/", "http://localhost:8080/"},
    {"http://localhost:8080", "http://localhost:8080/"},
    {"HTTP://LocalHost/", "http://localhost/"},
    {"http://localhost:80/", "http://localhost/"},
    {"https://localhost:443/x", "https://localhost/x"},
    {"http://localhost:443/", "http://localhost:443/"},
    {"http://127.0.0.1:3000/api", "http://127.0.0.1:3000/api"},
    {"http://[::1]:8080/", "http://[::1]:8080/"},
    {"http://[2001:DB8::1]/", "http://[2001:db8::1]/"},
    {"http://[::ffff:127.0.0.1]/", "http://[::ffff:127.0.0.1]/"},
    {"http://h:/", "http://h/"},
    {"http://h/a/./b/../c", "http://h/a/c"},
    {"http://h/a b", "http://h/a%20b"},
    {"http://h/?q=a b#f g", "http://h/?q=a%20b#f%20g"},
    {"http://h/?", "http://h/?"},
    {"http://h/#", "http://h/#"},
    {"  http://h/\n", "http://h/"},
    {"http://h\\a\\b", "http://h/a/b"},
    {"http:///h/path", "http://h/path"},
    {"orrel://localhost/", "orrel://localhost/"},
    {"orrel://localhost", "orrel://localhost"},
    {"Custom://Host/Path", "custom://Host/Path"},
    {"file:///etc/hosts", "file:///etc/hosts"},
    {"mailto:someone@example.com", "mailto:someone@example.com"},
    {"http://h/caf\xc3\xa9", "http://h/caf%C3%A9"},
    // A path that starts with an empty segment and has no host before it.
    {"x:/.//h", "x:/.//h"},
    {"x:/a/..//h", "x:/.//h"},
    {"x:/.//", "x:/.//"},
    {"x:/./h", "x:/h"},
    // File URLs always have "//" and a host, empty where none is given.
    {"file:x", "file:///x"},
    {"file:x/../y", "file:///y"},
    {"file:..", "file:///"},
    {"file:", "file:///"},
    {"file:/x", "file:///x"},
    {"file://h", "file://h/"},
    // An empty password is none.
    {"http://u:@h/", "http://u@h/"},
    {"http://:@h/", "http://h/"},
};

TEST(ParseUrl, SerialisesInNormalForm) {
  for (const auto& [text, expected] : serialised) {
    SCOPED_TRACE(text);
    const auto url = parse_url(text);
    ASSERT_TRUE(url.has_value()) << url_error_debug_text(url.error());
    EXPECT_EQ(url->as_string(), expected);
    // A serialised URL reads back as itself.
    EXPECT_EQ(parse_url(url->as_string())->as_string(), expected);
  }
}

TEST(ParseUrl, PathOfEmptySegmentsIsNoHost) {
  const auto url = parse_url("x:/.//h");
  ASSERT_TRUE(url.has_value());
  EXPECT_FALSE(url->has_authority());
  EXPECT_EQ(url->host(), "");
  EXPECT_EQ(url->path(), "//h");
  EXPECT_EQ(resolve_url(*url, "g")->as_string(), "x:/.//g");
  EXPECT_EQ(resolve_url(*url, "/g")->as_string(), "x:/g");

  const auto file = parse_url("file:x");
  ASSERT_TRUE(file.has_value());
  EXPECT_TRUE(file->has_authority());
  EXPECT_EQ(file->host(), "");
  EXPECT_EQ(file->path(), "/x");
}

const std::pair<const char*, UrlError> invalid[] = {
    {"", UrlError::relative_url_without_base},
    {"/index.html", UrlError::relative_url_without_base},
    {"//localhost/", UrlError::relative_url_without_base},
    {"1http://h/", UrlError::relative_url_without_base},
    {"http://", UrlError::empty_host},
    {"http://:8080/", UrlError::empty_host},
    {"http://h:65536/", UrlError::invalid_port},
    {"http://h:99999999999999999999/", UrlError::invalid_port},
    {"http://h:8o/", UrlError::invalid_port},
    {"http://h:-1/", UrlError::invalid_port},
    {"http://[::1/", UrlError::invalid_ipv6_address},
    {"http://[1:2:3:4:5:6:7:8:9]/", UrlError::invalid_ipv6_address},
    {"http://[1::2::3]/", UrlError::invalid_ipv6_address},
    {"http://[12345::]/", UrlError::invalid_ipv6_address},
    {"http://[::1.2.3.256]/", UrlError::invalid_ipv6_address},
    {"http://[g::]/", UrlError::invalid_ipv6_address},
    {"http://a b/", UrlError::invalid_domain_character},
    {"http://a<b/", UrlError::invalid_domain_character},
    {"http://a%41/", UrlError::invalid_domain_character},
    {"http://caf\xc3\xa9.example/", UrlError::idna_error},
};

// A window's proxy: http or SOCKS, with credentials or none.
TEST(ParseUrl, ProxyAddresses) {
  const struct {
    const char* text;
    const char* serialised;
    const char* scheme;
    const char* host;
    std::optional<std::uint16_t> port;
  } proxies[] = {
      {"http://127.0.0.1:3128", "http://127.0.0.1:3128/", "http", "127.0.0.1", 3128},
      {"socks5://localhost:1080", "socks5://localhost:1080", "socks5", "localhost", 1080},
      {"SOCKS5://Proxy.Example:1080/", "socks5://Proxy.Example:1080/", "socks5", "Proxy.Example",
       1080},
      {"socks5://[::1]:1080", "socks5://[::1]:1080", "socks5", "[::1]", 1080},
      {"http://user:p%40ss@proxy.example:8080/", "http://user:p%40ss@proxy.example:8080/", "http",
       "proxy.example", 8080},
      {"http://proxy.example/", "http://proxy.example/", "http", "proxy.example", std::nullopt},
  };
  for (const auto& proxy : proxies) {
    SCOPED_TRACE(proxy.text);
    const auto url = parse_url(proxy.text);
    ASSERT_TRUE(url.has_value()) << url_error_debug_text(url.error());
    EXPECT_EQ(url->as_string(), proxy.serialised);
    EXPECT_EQ(url->scheme(), proxy.scheme);
    EXPECT_EQ(url->host(), proxy.host);
    EXPECT_EQ(url->port(), proxy.port);
  }
  EXPECT_EQ(parse_url("http://user:p%40ss@proxy.example:8080/")->password(), "p%40ss");
  EXPECT_EQ(parse_url("socks5://localhost:99999").error(), UrlError::invalid_port);
  EXPECT_EQ(parse_url("socks5://[::1:1080").error(), UrlError::invalid_ipv6_address);
  EXPECT_EQ(parse_url("http://:3128").error(), UrlError::empty_host);
}

TEST(ParseUrl, NamesTheKindOfFault) {
  for (const auto& [text, error] : invalid) {
    SCOPED_TRACE(text);
    const auto url = parse_url(text);
    ASSERT_FALSE(url.has_value()) << url->as_string();
    EXPECT_EQ(url.error(), error) << url_error_debug_text(url.error());
  }
}

// An address without "//" is read with its first word as the scheme, as
// browsers read it: a path that nothing can resolve against.
TEST(ParseUrl, HostAndPortWithoutSchemeIsAnOpaqueUrl) {
  const auto url = parse_url("localhost:8080");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->scheme(), "localhost");
  EXPECT_TRUE(url->has_opaque_path());
  EXPECT_EQ(resolve_url(*url, "index.html").error(), UrlError::relative_url_with_opaque_base);
}

TEST(ParseUrl, Ipv6Hosts) {
  for (const char* valid : {"::", "::1", "1::", "1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7::", "1::2:3",
                            "::ffff:1.2.3.4", "1:2:3:4:5:6:1.2.3.4"}) {
    SCOPED_TRACE(valid);
    const std::string text = std::string("http://[") + valid + "]/";
    EXPECT_EQ(parse_url(text)->as_string(), text);
  }
  for (const char* invalid : {":1", "1:", "1:::2", "1:2:3:4:5:6:7", "1::2::", "::1.2.3",
                              "1:2:3:4:5:6:7:8::", "::1:2:3:4:5:6:7:8"}) {
    SCOPED_TRACE(invalid);
    EXPECT_EQ(parse_url(std::string("http://[") + invalid + "]/").error(),
              UrlError::invalid_ipv6_address);
  }
}

// Inputs whose parts shift when a serialiser gets one detail wrong.
const char* const round_trip_inputs[] = {
    "x:/.//h",
    "x:/.//h/..",
    "x:/a/..//",
    "x:/..//h:1@x",
    "x://h//p",
    "x:///p",
    "x://",
    "x:",
    "x:?q#f",
    "x:a #f",
    "x:a b?c d",
    "x://u:p@h:1/p?q#f",
    "x://:p@h",
    "x://u:@h",
    "x://@h",
    "x://u@h@g/",
    "x://[::1]:0/",
    "x://h:/",
    "X://H/%2e/",
    "file:x",
    "file:.//x",
    "file:/.//x",
    "file:\\h\\p",
    "file://h:8/x",
    "file:?q",
    "file:#f",
    "http://h/a/..//b",
    "http:h",
    "http:\\\\h\\p",
    "http://h?a?b#c#d",
    "http://h/#\x01\x7f",
    "ws://h:80/",
    "wss://h:443",
    "mailto:a@b",
    "x:\x01a\xff",
    "x:/a/%2e%2E/b",
    "http://u:p@h:8080/a/../b/./c?x#y",
};

TEST(ParseUrl, SerialisedUrlReadsBackAsTheSame) {
  for (const char* text : round_trip_inputs) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(parse_url(text).has_value()) << url_error_debug_text(parse_url(text).error());
    EXPECT_EQ(test_support::url_round_trip_fault(text), std::nullopt);
  }
}

// Texts pieced together from the characters and pieces that steer the
// parser; the seed is fixed, so a failure repeats.
TEST(ParseUrl, GeneratedUrlsReadBackAsTheSame) {
  static constexpr std::string_view schemes[] = {
      "http:", "HTTP:", "https:", "file:", "x:", "ws:", "ftp:", "mailto:", "a+b.c-d:"};
  static constexpr std::string_view pieces[] = {
      "/",    "//",   "///",      "\\", ".",   "..", "/.", "/..", "./",        "../",
      "?",    "#",    "@",        ":",  ":80", ":0", "[",  "]",   "[::1]",     "%",
      "%2e",  "%41",  " ",        "\t", "\n",  "a",  "H",  "1",   "127.0.0.1", "u:p@",
      "\x01", "\x7f", "\xc3\xa9", "'",  "\"",  "<",  "`",  "{",   "|",         "^"};
  std::mt19937 random(20240611);
  int parsed = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text(schemes[random() % std::size(schemes)]);
    for (auto count = random() % 9; count > 0; --count)
      text += pieces[random() % std::size(pieces)];
    SCOPED_TRACE(text);
    if (parse_url(text)) ++parsed;
    EXPECT_EQ(test_support::url_round_trip_fault(text), std::nullopt);
  }
  // The generator must mostly make URLs, or the round trip tests little.
  EXPECT_GT(parsed, 10000);
}

TEST(ParseUrl, ErrorTextsAndDebugTexts) {
  EXPECT_EQ(url_error_debug_text(UrlError::invalid_port), "InvalidPort");
  EXPECT_EQ(url_error_debug_text(UrlError::empty_host), "EmptyHost");
  EXPECT_EQ(url_error_debug_text(UrlError::relative_url_without_base), "RelativeUrlWithoutBase");
  EXPECT_EQ(url_error_text(UrlError::invalid_port), "invalid port number");
}

// Reference resolution, with the examples of RFC 3986 section 5.4 (a special
// scheme's empty path is "/").
const std::pair<const char*, const char*> resolved[] = {
    {"g:h", "g:h"},
    {"g", "http://a/b/c/g"},
    {"./g", "http://a/b/c/g"},
    {"g/", "http://a/b/c/g/"},
    {"/g", "http://a/g"},
    {"//g", "http://g/"},
    {"?y", "http://a/b/c/d;p?y"},
    {"g?y", "http://a/b/c/g?y"},
    {"#s", "http://a/b/c/d;p?q#s"},
    {"g#s", "http://a/b/c/g#s"},
    {"g?y#s", "http://a/b/c/g?y#s"},
    {";x", "http://a/b/c/;x"},
    {"g;x", "http://a/b/c/g;x"},
    {"g;x?y#s", "http://a/b/c/g;x?y#s"},
    {"", "http://a/b/c/d;p?q"},
    {".", "http://a/b/c/"},
    {"./", "http://a/b/c/"},
    {"..", "http://a/b/"},
    {"../", "http://a/b/"},
    {"../g", "http://a/b/g"},
    {"../..", "http://a/"},
    {"../../", "http://a/"},
    {"../../g", "http://a/g"},
    {"../../../g", "http://a/g"},
    {"../../../../g", "http://a/g"},
    {"/./g", "http://a/g"},
    {"/../g", "http://a/g"},
    {"g.", "http://a/b/c/g."},
    {".g", "http://a/b/c/.g"},
    {"g..", "http://a/b/c/g.."},
    {"..g", "http://a/b/c/..g"},
    {"./../g", "http://a/b/g"},
    {"./g/.", "http://a/b/c/g/"},
    {"g/./h", "http://a/b/c/g/h"},
    {"g/../h", "http://a/b/c/h"},
    {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
    {"g;x=1/../y", "http://a/b/c/y"},
    {"g?y/./x", "http://a/b/c/g?y/./x"},
    {"g#s/../x", "http://a/b/c/g#s/../x"},
    {"a b", "http://a/b/c/a%20b"},
};

TEST(ResolveUrl, FollowsTheReferenceRules) {
  const auto base = parse_url("http://a/b/c/d;p?q");
  ASSERT_TRUE(base.has_value());
  for (const auto& [reference, expected] : resolved) {
    SCOPED_TRACE(reference);
    const auto url = resolve_url(*base, reference);
    ASSERT_TRUE(url.has_value()) << url_error_debug_text(url.error());
    EXPECT_EQ(url->as_string(), expected);
  }
}

TEST(ResolveUrl, PageAgainstTheDevelopmentServer) {
  const auto base = parse_url("http://localhost:8080/");
  EXPECT_EQ(resolve_url(*base, "index.html")->as_string(), "http://localhost:8080/index.html");
  EXPECT_EQ(resolve_url(*base, "./index.html")->as_string(), "http://localhost:8080/index.html");
  EXPECT_EQ(resolve_url(*base, "app/page.html")->as_string(),
            "http://localhost:8080/app/page.html");
  const auto own = parse_url("orrel://localhost/");
  EXPECT_EQ(resolve_url(*own, "index.html")->as_string(), "orrel://localhost/index.html");
  const auto bare = parse_url("orrel://localhost");
  EXPECT_EQ(resolve_url(*bare, "x.html")->as_string(), "orrel://localhost/x.html");
}

TEST(ResolveUrl, OpaqueBaseTakesOnlyFragments) {
  const auto base = parse_url("mailto:someone@example.com");
  EXPECT_EQ(resolve_url(*base, "#x")->as_string(), "mailto:someone@example.com#x");
  EXPECT_EQ(resolve_url(*base, "other").error(), UrlError::relative_url_with_opaque_base);
}

TEST(ResolveUrl, AbsoluteReferenceErrorsAreKept) {
  const auto base = parse_url("http://localhost:8080/");
  EXPECT_EQ(resolve_url(*base, "http://h:70000/").error(), UrlError::invalid_port);
}

}  // namespace
}  // namespace orrel
