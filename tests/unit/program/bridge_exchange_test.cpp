// The two bridge commands through the dispatcher and a real exchange with a
// scripted server on the API port, so the sanitizer runs cover the whole
// road: arguments, request, response, encoding, answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <scripted_server.hpp>
#include <string>
#include <thread>
#include <vector>

#include "calls.hpp"
#include "lib.hpp"

namespace {

using lumra::testing::Answer;
using lumra::testing::Call;
using lumra::testing::make_call;
using test_support::Reply;
using test_support::ScriptedServer;

// The scripted servers listen here, and every expected request head names it in its Host line as
// localhost:3000.
constexpr std::uint16_t api_port = 3000;

// Builds a whole HTTP/1.1 200 reply whose Content-Length is the body's byte count, so ok("late")
// gives a length of 4 and the client reads exactly the body.
Reply ok(std::string body) {
  return Reply{"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
               body};
}

// Expects the dispatcher to take the call, then waits for its answer. An answer that never comes
// becomes a failed "<no answer>" one, so the checks after it report a mismatch rather than read an
// empty optional.
Answer call(std::string command, nlohmann::json args) {
  Call call = make_call(std::move(command), std::move(args));
  EXPECT_TRUE(lumra::command_dispatcher(std::move(call.request)));
  return call.answer().value_or(Answer{false, "<no answer>"});
}

// The head's lines (without the empty one that ends it) and the body.
struct Request {
  std::vector<std::string> lines;
  std::string body;
};

// Splits a recorded request at the blank line; without one, all the bytes form a single line and
// the body is empty. For "POST /x HTTP/1.1\r\nHost: h\r\n\r\nab" the lines are "POST /x HTTP/1.1"
// and "Host: h" and the body is "ab". The last head line's CRLF is the one at end, which moves at
// past end and stops the loop.
Request split(const std::string& bytes) {
  Request request;
  const auto end = bytes.find("\r\n\r\n");
  if (end == std::string::npos) return {{bytes}, {}};
  for (std::size_t at = 0; at < end;) {
    const auto eol = bytes.find("\r\n", at);
    request.lines.push_back(bytes.substr(at, eol - at));
    at = eol + 2;
  }
  request.body = bytes.substr(end + 4);
  return request;
}

// The endpoint is appended to /api as given, with no slash added (items gives /apiitems). The
// fragment is dropped, a space is kept and a newline is percent-encoded as %0A.
TEST(BridgeExchange, RequestTargetIsTheBaseFollowedByTheEndpoint) {
  const std::pair<const char*, const char*> targets[] = {
      {"/items", "/api/items"},     {"items", "/apiitems"}, {"", "/api"},
      {"/a?x=1#top", "/api/a?x=1"}, {"/a b", "/api/a b"},   {"/a\nb", "/api/a%0Ab"},
  };
  ScriptedServer server({ok("the body")}, api_port);
  for (const auto& [endpoint, target] : targets) {
    SCOPED_TRACE(endpoint);
    const Answer answer = call("fetch_api", {{"endpoint", endpoint}});
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.value, "\"the body\"");
  }
  // Each recorded request is its whole text, so every GET is checked to carry only the Host header
  // and nothing after the blank line.
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), std::size(targets));
  for (std::size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i], std::string("GET ") + targets[i].second +
                               " HTTP/1.1\r\nHost: localhost:3000\r\n\r\n");
  }
}

TEST(BridgeExchange, PostSendsTheJsonTypeTheLengthAndTheBodyUnchanged) {
  const std::string bodies[] = {"{}", "", "not json \xc3\xa9 \"q\" \\", "{\"k\":[1,2]}"};
  ScriptedServer server({ok("{\"saved\":true}")}, api_port);
  for (const auto& body : bodies) {
    // The answer holds the response body in its JSON string form, so the reply's quotes come back
    // escaped.
    const Answer answer = call("post_api", {{"endpoint", "/items"}, {"body", body}});
    EXPECT_TRUE(answer.ok) << body;
    EXPECT_EQ(answer.value, R"("{\"saved\":true}")") << body;
  }
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), std::size(bodies));
  for (std::size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(bodies[i]);
    auto request = split(requests[i]);
    ASSERT_EQ(request.lines.size(), 4u);
    EXPECT_EQ(request.lines[0], "POST /api/items HTTP/1.1");
    EXPECT_EQ(request.lines[1], "Host: localhost:3000");
    std::vector<std::string> headers(request.lines.begin() + 2, request.lines.end());
    // Sorting leaves the order of the two headers open; only their set is checked.
    std::sort(headers.begin(), headers.end());
    EXPECT_EQ(headers,
              (std::vector<std::string>{"Content-Length: " + std::to_string(bodies[i].size()),
                                        "Content-Type: application/json"}));
    // The body arrives byte for byte, the empty one included, and its Content-Length is 0 in that
    // case.
    EXPECT_EQ(request.body, bodies[i]);
  }
}

// The status does not decide success: a 404 body is still an ok answer, and a 204 or an empty
// reply gives an empty string. Bytes that are not UTF-8 fail with the reader's text, which names
// the bad byte's index, 3 for the byte after abc.
TEST(BridgeExchange, AnswersCarryTheBodyOrTheFailureText) {
  struct Case {
    Reply reply;
    bool ok;
    const char* value;
  } cases[] = {
      {Reply{"HTTP/1.1 404 Not Found\r\nContent-Length: 12\r\n\r\nno such item"}, true,
       "\"no such item\""},
      {Reply{"HTTP/1.1 204 No Content\r\n\r\n"}, true, "\"\""},
      {Reply{""}, true, "\"\""},
      {ok("say \"hi\" \\ then\ttab"), true, R"("say \"hi\" \\ then\ttab")"},
      {ok(std::string("abc\xff") + "e"), false, "invalid utf-8 sequence of 1 bytes from index 3"},
      {ok("ab\xc3"), false, "incomplete utf-8 byte sequence from index 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Each case gets a fresh server that is gone when the iteration ends, so the call after the
    // loop finds nothing on the port.
    ScriptedServer server({c.reply}, api_port);
    const Answer answer = call("fetch_api", {{"endpoint", "/x"}});
    EXPECT_EQ(answer.ok, c.ok);
    EXPECT_EQ(answer.value, c.value);
  }
  // Nothing listening on the port.
  const Answer refused = call("fetch_api", {{"endpoint", "/x"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, "Connection refused (os error 111)");
}

// A server that takes the connections and answers none until told: every
// exchange waits, and a call made after them is still answered.
TEST(BridgeExchange, HungExchangesNeverHoldUpAnotherCall) {
  constexpr std::size_t hung = 50;
  std::mutex lock;
  std::condition_variable changed;
  bool released = false;
  // Each connection's handler blocks until released. The 120-second bound ends the wait if the
  // test never gets there, and the predicate keeps a spurious wakeup from answering early.
  ScriptedServer server(
      [&](std::size_t) {
        std::unique_lock guard(lock);
        changed.wait_for(guard, std::chrono::seconds(120), [&] { return released; });
        return ok("late");
      },
      api_port);

  std::vector<Call> calls;
  for (std::size_t i = 0; i < hung; ++i) {
    calls.push_back(make_call("fetch_api", nlohmann::json{{"endpoint", "/hang"}}));
    // The test goes on only if each dispatch returns while its exchange still hangs.
    ASSERT_TRUE(lumra::command_dispatcher(std::move(calls.back().request)));
  }
  // This call fails on its arguments before any exchange, so its answer comes while all fifty
  // exchanges still wait.
  const Answer quick = call("post_api", {{"endpoint", "/x"}});
  EXPECT_EQ(quick.value,
            "invalid args `body` for command `post_api`: command post_api missing required key "
            "body");
  for (const auto& waiting : calls) EXPECT_FALSE(waiting.answered_yet());

  {
    // The flag is set under the lock, so a handler between its predicate check and its sleep
    // cannot miss the change.
    std::lock_guard guard(lock);
    released = true;
  }
  changed.notify_all();
  for (auto& waiting : calls) {
    const auto answer = waiting.answer();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->value, "\"late\"");
  }
  // There are exactly fifty requests, because the failed post_api sent none.
  EXPECT_EQ(server.requests().size(), hung);
}

// What the shell hands on from the page: the arguments' text, decoded on the
// worker. Their texts arrive as sent; one the main thread would have refused
// is refused as it would have been.
TEST(BridgeExchange, ArgumentsArriveUndecodedAndAreReadOnTheWorker) {
  ScriptedServer server({ok("done")}, api_port);
  const std::string body = "a \"quoted\" \\ body \xc3\xa9 \xf0\x9f\x98\x80 \n end";
  // The arguments go as JSON text with quotes, a backslash, a two-byte and a four-byte character
  // and a newline inside. They are decoded only after the dispatcher takes them.
  Call sent = make_call(
      "post_api", orrel::ArgsText{nlohmann::json{{"endpoint", "/text"}, {"body", body}}.dump()});
  ASSERT_TRUE(lumra::command_dispatcher(std::move(sent.request)));
  const auto answer = sent.answer();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->value, "\"done\"");

  Call lone = make_call("post_api", orrel::ArgsText{R"({"endpoint":"/lone","body":"x\ud800"})"});
  ASSERT_TRUE(lumra::command_dispatcher(std::move(lone.request)));
  const auto refused = lone.answer();
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->value,
            "invalid args `body` for command `post_api`: the text holds an unpaired surrogate, "
            "which has no UTF-8 form");

  // No JSON at all: the call goes with no value, its answer function let go
  // uncalled (it alone shared the promise with the call).
  Call broken = make_call("fetch_api", orrel::ArgsText{"{not json"});
  ASSERT_TRUE(lumra::command_dispatcher(std::move(broken.request)));
  // Polls for up to 6000 × 10 ms = 60 s until the test's own pointer is the promise's only owner,
  // which means the responder that held the other one has been destroyed.
  for (int i = 0; i < 6000 && broken.answered.use_count() > 1; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(broken.answered.use_count(), 1);
  EXPECT_FALSE(broken.answered_yet());

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  // Only the first call reached the server, and its body arrived exactly as built.
  EXPECT_EQ(split(requests[0]).body, body);
}

}  // namespace
