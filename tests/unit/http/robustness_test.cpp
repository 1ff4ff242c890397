#include <gtest/gtest.h>

#include <cstdint>
#include <http/client.hpp>
#include <random>
#include <string>

#include "scripted_server.hpp"

namespace {

using test_support::Reply;
using test_support::ScriptedServer;

const std::string kSeeds[] = {
    "HTTP/1.1 200 OK\r\nContent-Length: 11\r\nX: y\r\n\r\nhello world",
    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n1;e\r\n \r\n0\r\n\r\n",
    "HTTP/1.1 302 Found\r\nLocation: /next\r\n\r\n",
    "HTTP/1.1 200 OK\r\n\r\nread to the end",
};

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

TEST(Robustness, MangledResponsesEndTheCall) {
  std::mt19937 random(20240611);
  std::vector<std::string> responses;
  for (int i = 0; i < 400; ++i) responses.push_back(mutate(random, kSeeds[i % std::size(kSeeds)]));
  // Redirects, if a mangled response still is one, go to the same server and take the next one.
  ScriptedServer server(
      [&](std::size_t index) { return Reply{responses[index % responses.size()]}; });
  int successes = 0;
  for (std::size_t i = 0; i < responses.size(); ++i) {
    auto result = http::http_send(http::http_new_request(http::Method::Get, server.url("/r")));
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
