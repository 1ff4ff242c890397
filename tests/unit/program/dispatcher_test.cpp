/*
 * Page calls built by make_call go straight to lumra::command_dispatcher. Argument failures must
 * come back as rejected answers carrying the reader's exact text, before any exchange. Any name
 * other than fetch_api and post_api must be refused, with its answer function left untaken. The
 * dispatch helper waits for the answer and turns its absence into a failed "<no answer>" one.
 */
#include <gtest/gtest.h>

#include "calls.hpp"
#include "lib.hpp"

namespace {

using lumra::testing::Answer;
using lumra::testing::Call;
using lumra::testing::make_call;

Answer dispatch(std::string command, orrel::Payload payload) {
  Call call = make_call(std::move(command), std::move(payload));
  EXPECT_TRUE(lumra::command_dispatcher(std::move(call.request)));
  return call.answer().value_or(Answer{false, "<no answer>"});
}

// Argument failures end the task before any exchange, so these need no server.
TEST(Dispatcher, ArgumentFailuresRejectWithTheReadersText) {
  struct Case {
    const char* command;
    // A Payload is either JSON or bytes; the last case sends bytes where a keyed object is needed.
    orrel::Payload payload;
    const char* text;
  } cases[] = {
      {"fetch_api", nlohmann::json{{"endpoint", 5}},
       "invalid args `endpoint` for command `fetch_api`: invalid type: integer `5`, expected a "
       "borrowed string"},
      {"post_api", nlohmann::json{{"endpoint", "/x"}, {"body", nlohmann::json::object()}},
       "invalid args `body` for command `post_api`: invalid type: map, expected a string"},
      {"post_api", nlohmann::json::object(),
       "invalid args `endpoint` for command `post_api`: command post_api missing required key "
       "endpoint"},
      {"post_api", std::vector<std::uint8_t>{1, 2, 3},
       "invalid args `endpoint` for command `post_api`: command post_api expected a value for key "
       "endpoint but the IPC call used a bytes payload"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    Answer answer = dispatch(c.command, c.payload);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, c.text);
  }
}

TEST(Dispatcher, OtherNamesAreNotHandledAndNotAnswered) {
  // Only exact names are handled: a case change, a trailing space, a suffix, the empty name, a
  // prefix and a plugin-style name all fall through.
  for (const char* name : {"Fetch_api", "fetch_api ", "post_api2", "", "fetch", "plugin:x|y"}) {
    SCOPED_TRACE(name);
    Call call = make_call(name, nlohmann::json::object());
    auto responder = call.request.resolver.responder;
    EXPECT_FALSE(lumra::command_dispatcher(std::move(call.request)));
    // Still unanswered: the answer function is there to take.
    EXPECT_TRUE(responder.take().has_value());
  }
}

}  // namespace
