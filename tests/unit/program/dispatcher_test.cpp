#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "lib.hpp"

namespace {

struct Answer {
  bool ok = false;
  std::string value;  // the JSON text of the body, or the error's text
};

struct Call {
  orrel::CommandRequest request;
  std::shared_ptr<std::promise<Answer>> answered = std::make_shared<std::promise<Answer>>();
};

Call make_call(std::string command, orrel::Payload payload) {
  Call call;
  auto answered = call.answered;
  call.request.message.command = command;
  call.request.message.payload = std::move(payload);
  call.request.resolver.command = std::move(command);
  call.request.resolver.responder = orrel::CommandResponder(
      [answered](const orrel::WebviewHandle&, orrel::InvokeOutcome outcome, const std::string&,
                 std::uint32_t, std::uint32_t) {
        Answer answer;
        if (auto* body = std::get_if<orrel::ResponseBody>(&outcome)) {
          answer.ok = true;
          answer.value = std::get<std::string>(body->value);
        } else {
          answer.value = std::get<orrel::CommandError>(outcome).value.get<std::string>();
        }
        answered->set_value(std::move(answer));
      });
  return call;
}

Answer dispatch(std::string command, orrel::Payload payload) {
  Call call = make_call(std::move(command), std::move(payload));
  auto future = call.answered->get_future();
  EXPECT_TRUE(lumra::command_dispatcher(std::move(call.request)));
  return future.get();
}

// Argument failures end the task before any exchange, so these need no server.
TEST(Dispatcher, ArgumentFailuresRejectWithTheReadersText) {
  struct Case {
    const char* command;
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
  for (const char* name : {"Fetch_api", "fetch_api ", "post_api2", "", "fetch", "plugin:x|y"}) {
    SCOPED_TRACE(name);
    Call call = make_call(name, nlohmann::json::object());
    auto future = call.answered->get_future();
    auto responder = call.request.resolver.responder;
    EXPECT_FALSE(lumra::command_dispatcher(std::move(call.request)));
    // Still unanswered: the answer function is there to take.
    EXPECT_TRUE(responder.take().has_value());
  }
}

TEST(Bridge, UrlIsTheBaseFollowedByTheEndpoint) {
  EXPECT_EQ(lumra::ApiBase, "http://localhost:3000/api");
}

}  // namespace
