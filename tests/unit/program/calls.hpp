#pragma once

// One page call as the shell hands it to the program's dispatcher, with a
// responder that records the answer it gets.

#include <chrono>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <orrel/command.hpp>
#include <orrel/json_string.hpp>
#include <string>
#include <utility>
#include <variant>

namespace lumra::testing {

struct Answer {
  bool ok = false;
  std::string value;  // the JSON text of the body, or the error's text
};

struct Call {
  orrel::CommandRequest request;
  std::shared_ptr<std::promise<Answer>> answered = std::make_shared<std::promise<Answer>>();
  std::future<Answer> future = answered->get_future();

  // Waits, generously so a loaded machine does not fail it; nothing when no
  // answer came.
  std::optional<Answer> answer(std::chrono::seconds patience = std::chrono::seconds(60)) {
    if (future.wait_for(patience) != std::future_status::ready) return std::nullopt;
    return future.get();
  }
  bool answered_yet() const {
    return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }
};

inline Call make_call(std::string command, orrel::Payload payload) {
  Call call;
  auto answered = call.answered;
  call.request.message.command = command;
  call.request.message.payload = std::move(payload);
  call.request.resolver.command = std::move(command);
  call.request.resolver.responder =
      orrel::CommandResponder([answered](const orrel::WebviewHandle&, orrel::InvokeOutcome outcome,
                                         const std::string&, std::uint32_t, std::uint32_t) {
        Answer answer;
        if (auto* body = std::get_if<orrel::ResponseBody>(&outcome)) {
          answer.ok = true;
          // A text is shown in its JSON form, as a web view taking JSON gets it.
          if (auto* text = std::get_if<orrel::ResponseText>(&body->value)) {
            answer.value = std::get<std::string>(orrel::encode_json_string(text->text)->value);
          } else {
            answer.value = std::get<std::string>(body->value);
          }
        } else {
          answer.value = std::get<orrel::CommandError>(outcome).value.get<std::string>();
        }
        answered->set_value(std::move(answer));
      });
  return call;
}

}  // namespace lumra::testing
