/*
 * Tests how http_send follows redirects. It covers which statuses are followed, how Location is
 * resolved against the URL that answered, and how method, headers and body carry over. It also
 * covers where loops and over-long chains are caught and which Location values are rejected. A
 * ScriptedServer builds its reply to each request from a script indexed by request number and
 * records every request's raw bytes. Tests therefore check both the final outcome and the exact
 * requests the client sent.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <http/client.hpp>
#include <string>
#include <vector>

#include "exchange.hpp"
#include "scripted_server.hpp"

namespace {

using http::Method;
using test_support::Reply;
using test_support::ScriptedServer;

// Content-Length 0 makes the redirect response complete without a body.
Reply redirect(int status, std::string_view location) {
  return Reply{"HTTP/1.1 " + std::to_string(status) +
               " Redirect\r\nLocation: " + std::string(location) + "\r\nContent-Length: 0\r\n\r\n"};
}

Reply final_reply(std::string_view body) {
  return Reply{"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
               std::string(body)};
}

// The exact bytes expected for a plain GET: the request line and a Host with the numeric address
// and port, nothing more.
std::string get_bytes(const ScriptedServer& server, std::string_view target) {
  return "GET " + std::string(target) +
         " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n\r\n";
}

struct ChainCase {
  const char* name;
  std::string start;  // path on the server
  ScriptedServer::Script script;
  std::string expected;  // the final body, or the error text when `fails`
  bool fails;
  std::size_t requests;  // connections the server saw
};

// Lets a braced list of replies be passed to play inside the aggregate rows of kChains.
std::vector<Reply> replies(std::initializer_list<Reply> list) {
  return list;
}

// Past the end of the list the last reply repeats, so extra requests still get answers and show up
// in the request count.
ScriptedServer::Script play(std::vector<Reply> list) {
  return [list](std::size_t i) { return list[std::min(i, list.size() - 1)]; };
}

// Redirects through distinct URLs /r1, /r2, ...; after `hops` of them, a final response.
ScriptedServer::Script chain_of(std::size_t hops) {
  // With hops 100, requests 0 to 99 redirect to /r1 through /r100 and request 100 gets the final
  // body: 101 requests in all.
  return [hops](std::size_t i) {
    return i < hops ? redirect(302, "/r" + std::to_string(i + 1)) : final_reply("end of chain");
  };
}

// Only 301, 302, 303 and 307 are followed; every other 3xx, 308 included, comes back as the final
// response with its own body. A chain of 100 redirects succeeds in 101 requests. A chain of 1000
// fails at the 101st response, so no request beyond 101 is sent. Loop checks compare whole URLs
// with the fragment. A Location of /a from /a#x, or an empty Location, gives the same URL again,
// while /a#y is a new one. Invalid locations fail before any further request, so those rows expect
// a count of 1.
const ChainCase kChains[] = {
    {"MovedPermanentlyOnSameHostAndPort", "/api/start",
     play(replies({redirect(301, "/api/other"), final_reply("other")})), "other", false, 2},
    {"Found", "/a", play(replies({redirect(302, "/b"), final_reply("b")})), "b", false, 2},
    {"SeeOther", "/a", play(replies({redirect(303, "/b"), final_reply("b")})), "b", false, 2},
    {"TemporaryRedirect", "/a", play(replies({redirect(307, "/b"), final_reply("b")})), "b", false,
     2},
    {"PermanentRedirectIsFinal", "/a",
     play(replies({Reply{"HTTP/1.1 308 Permanent Redirect\r\nLocation: /b\r\nContent-Length: "
                         "11\r\n\r\nstayed here"}})),
     "stayed here", false, 1},
    {"OtherThreeHundredsAreFinal", "/a",
     play(replies({Reply{"HTTP/1.1 300 Multiple\r\nLocation: /b\r\n\r\n300"}})), "300", false, 1},
    {"UseProxyIsFinal", "/a",
     play(replies({Reply{"HTTP/1.1 305 Use Proxy\r\nLocation: /b\r\n\r\n"}})), "", false, 1},
    {"NotModifiedIsFinal", "/a",
     play(replies({Reply{"HTTP/1.1 304 Not Modified\r\nLocation: /b\r\n\r\n"}})), "", false, 1},
    {"LocationNameAnyCase", "/a",
     play(replies({Reply{"HTTP/1.1 302 Found\r\nLOCATION:  /b \r\n\r\n"}, final_reply("b")})), "b",
     false, 2},
    {"RedirectBodyNotRead", "/a",
     play(replies({Reply{"HTTP/1.1 302 Found\r\nLocation: /b\r\nContent-Length: 1000000\r\n\r\n",
                         Reply::End::KeepOpen},
                   final_reply("b")})),
     "b", false, 2},
    {"HundredRedirectsSucceed", "/r0", chain_of(100), "end of chain", false, 101},
    {"HundredAndFirstFails", "/r0", chain_of(1000), "too many redirections (over the max)", true,
     101},
    {"SelfLoop", "/a", play(replies({redirect(302, "/a")})), "infinite redirection loop detected",
     true, 1},
    {"BackToFirstAtSecondHop", "/a", play(replies({redirect(302, "/b"), redirect(302, "/a")})),
     "infinite redirection loop detected", true, 2},
    {"FragmentKeptForLoopCheck", "/a#x", play(replies({redirect(302, "/a")})),
     "infinite redirection loop detected", true, 1},
    {"OtherFragmentIsAnotherUrl", "/a#x", play(replies({redirect(302, "/a#y"), final_reply("y")})),
     "y", false, 2},
    {"Https", "/a", play(replies({redirect(302, "https://127.0.0.1/b")})),
     "request url contains https:// but the https feature is not enabled", true, 1},
    {"OtherProtocol", "/a", play(replies({redirect(301, "ftp://127.0.0.1/b")})),
     "was redirected to an absolute url with an invalid protocol", true, 1},
    {"SchemeInsideQueryIsNoWholeUrl", "/a",
     play(replies({redirect(302, "/go?to=ftp://x"), final_reply("went")})), "went", false, 2},
    {"RelativePath", "/api/a", play(replies({redirect(302, "other"), final_reply("other")})),
     "other", false, 2},
    {"OtherFragmentOnly", "/a#x", play(replies({redirect(302, "#y"), final_reply("y")})), "y",
     false, 2},
    {"EmptyLocationIsTheSameUrl", "/a", play(replies({redirect(302, "")})),
     "infinite redirection loop detected", true, 1},
    // 65616 is 65536 + 80: not to be taken as no port, nor as port 80.
    {"PortAboveRange", "/a", play(replies({redirect(302, "http://127.0.0.1:65616/x")})),
     "was redirected to a url whose port is not a number from 0 to 65535", true, 1},
    {"PortNotANumber", "/a", play(replies({redirect(302, "http://127.0.0.1:port/x")})),
     "was redirected to a url whose port is not a number from 0 to 65535", true, 1},
    {"SchemeRelativePortAboveRange", "/a", play(replies({redirect(302, "//127.0.0.1:99999/x")})),
     "was redirected to a url whose port is not a number from 0 to 65535", true, 1},
    {"NonAsciiHost", "/a",
     play(replies({redirect(302,
                            "http://b\xC3\xBC"
                            "cher.example/")})),
     "non-ascii urls needs to be converted into punycode, and the feature is missing", true, 1},
    {"MovedWithoutLocation", "/a", play(replies({Reply{"HTTP/1.1 301 Moved\r\n\r\n"}})),
     "redirection location header missing", true, 1},
    {"FoundWithoutLocation", "/a", play(replies({Reply{"HTTP/1.1 302 Found\r\n\r\n"}})),
     "redirection location header missing", true, 1},
    {"SeeOtherWithoutLocation", "/a", play(replies({Reply{"HTTP/1.1 303 See Other\r\n\r\n"}})),
     "redirection location header missing", true, 1},
    {"TemporaryWithoutLocation", "/a", play(replies({Reply{"HTTP/1.1 307 Temporary\r\n\r\n"}})),
     "redirection location header missing", true, 1},
};

class RedirectChain : public testing::TestWithParam<ChainCase> {};

TEST_P(RedirectChain, EndsAsExpected) {
  const auto& c = GetParam();
  // A new server for each case, so request counts start at zero.
  ScriptedServer server(c.script);
  auto result = http::http_send(http::http_new_request(Method::get, server.url(c.start)));
  if (c.fails) {
    EXPECT_EQ(http_test::error_text(result), c.expected);
  } else {
    ASSERT_TRUE(result) << http_test::error_text(result);
    EXPECT_EQ(result->body, c.expected);
  }
  // Checked on failures too, so an error must come after exactly the expected number of requests.
  EXPECT_EQ(server.requests().size(), c.requests);
}

INSTANTIATE_TEST_SUITE_P(Client, RedirectChain, testing::ValuesIn(kChains),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Redirect, PathOnSameHostAndPortSendsPlainGet) {
  ScriptedServer server({redirect(301, "/api/other?q=1"), final_reply("other")});
  auto result = http::http_send(http::http_new_request(Method::get, server.url("/api/start")));
  ASSERT_TRUE(result) << http_test::error_text(result);
  // The result's url is the last URL fetched, with its query, not the one first requested.
  EXPECT_EQ(result->url, server.url("/api/other?q=1"));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], get_bytes(server, "/api/start"));
  EXPECT_EQ(requests[1], get_bytes(server, "/api/other?q=1"));
}

struct TargetCase {
  const char* name;
  const char* start;
  // "{port}" stands for the server's port.
  const char* location;
  const char* target;  // of the request that follows the redirect
};

class RelativeLocation : public testing::TestWithParam<TargetCase> {};

// Resolved against the URL that answered, and sent to the same server.
TEST_P(RelativeLocation, GoesToThisTarget) {
  const auto& c = GetParam();
  // The script needs the server's port before the server can report it, so it reads this atomic,
  // set right after construction and before any request is sent. It is atomic because the script
  // may run on another thread.
  std::atomic<std::uint16_t> port{0};
  ScriptedServer server([&](std::size_t i) {
    return i == 0 ? redirect(302, http_test::replace_all(c.location, "{port}",
                                                         std::to_string(port.load())))
                  : final_reply("there");
  });
  port = server.port();
  auto result = http::http_send(http::http_new_request(Method::get, server.url(c.start)));
  ASSERT_TRUE(result) << http_test::error_text(result);
  EXPECT_EQ(result->body, "there");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  const std::string start = c.start;
  // The first request's target drops everything from '#', so the fragment never reaches the
  // server.
  EXPECT_EQ(requests[0], get_bytes(server, start.substr(0, start.find('#'))));
  EXPECT_EQ(requests[1], get_bytes(server, c.target));
}

// DotSegments: "../c/./d" from /api/a/b resolves against /api/a/, climbs to /api/, and gives
// /api/c/d. FragmentOnly: "#end" from /api/a?x#top keeps the path and query, and sends /api/a?x.
INSTANTIATE_TEST_SUITE_P(
    Client, RelativeLocation,
    testing::Values(TargetCase{"SiblingPath", "/api/a", "other", "/api/other"},
                    TargetCase{"QueryOnly", "/api/a?x=1", "?q=1", "/api/a?q=1"},
                    TargetCase{"DotSegments", "/api/a/b", "../c/./d", "/api/c/d"},
                    TargetCase{"AbsolutePathWithSchemeInQuery", "/a", "/go?to=http://x",
                               "/go?to=http://x"},
                    TargetCase{"SchemeRelative", "/api/a", "//127.0.0.1:{port}/api/../b", "/b"},
                    TargetCase{"FragmentOnly", "/api/a?x#top", "#end", "/api/a?x"}),
    [](const auto& info) { return std::string(info.param.name); });

http::HttpRequest json_post(const std::string& url) {
  auto request = http::http_new_request(Method::post, url);
  request = http::http_add_header(std::move(request), "Content-Type", "application/json");
  return http::http_set_body(std::move(request), "{\"n\":1}");
}

// The bytes after the Host value of json_post's request. Content-Length 7 is the length of
// {"n":1}.
std::string post_tail() {
  return "\r\nContent-Type: application/json\r\nContent-Length: 7\r\n\r\n{\"n\":1}";
}

struct MethodCase {
  int status;
  const char* method_after;
};

class RedirectedPost : public testing::TestWithParam<MethodCase> {};

// 303 turns the POST into a GET, yet the headers and the body go along unchanged.
TEST_P(RedirectedPost, KeepsHeadersAndBody) {
  const auto& c = GetParam();
  ScriptedServer server({redirect(c.status, "/api/next"), final_reply("done")});
  auto result = http::http_send(json_post(server.url("/api/items")));
  ASSERT_TRUE(result) << http_test::error_text(result);
  EXPECT_EQ(result->body, "done");
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], "POST /api/items HTTP/1.1\r\nHost: " + host + post_tail());
  // The method word is the only byte that may differ between the two requests.
  EXPECT_EQ(requests[1],
            std::string(c.method_after) + " /api/next HTTP/1.1\r\nHost: " + host + post_tail());
}

// Test names are the status numbers.
INSTANTIATE_TEST_SUITE_P(Client, RedirectedPost,
                         testing::Values(MethodCase{301, "POST"}, MethodCase{302, "POST"},
                                         MethodCase{303, "GET"}, MethodCase{307, "POST"}),
                         [](const auto& info) { return std::to_string(info.param.status); });

TEST(Redirect, WholeUrlGoesToThatHostAndPort) {
  ScriptedServer second({final_reply("second")});
  // second is built first so that first's fixed reply can hold its URL.
  ScriptedServer first({redirect(307, second.url("/x"))});
  auto result = http::http_send(http::http_new_request(Method::get, first.url("/a")));
  ASSERT_TRUE(result) << http_test::error_text(result);
  EXPECT_EQ(result->body, "second");
  EXPECT_EQ(result->url, second.url("/x"));
  EXPECT_EQ(second.requests().at(0), get_bytes(second, "/x"));
}

// From A to B and back to A, across two servers, is a loop too.
TEST(Redirect, LoopAcrossHostsDetected) {
  // b is created after a, so a's script reads b's port when a request comes in. b can name a's URL
  // directly because a already exists.
  std::atomic<std::uint16_t> b_port{0};
  ScriptedServer a([&](std::size_t) {
    return redirect(302, "http://127.0.0.1:" + std::to_string(b_port.load()) + "/b");
  });
  ScriptedServer b({redirect(302, a.url("/a"))});
  b_port = b.port();
  auto result = http::http_send(http::http_new_request(Method::get, a.url("/a")));
  EXPECT_EQ(http_test::error_text(result), "infinite redirection loop detected");
  // One request each: the client stops at b's redirect back to a's /a, the starting URL, without
  // connecting again.
  EXPECT_EQ(a.requests().size(), 1u);
  EXPECT_EQ(b.requests().size(), 1u);
}

}  // namespace
