// A stand-in application for the end-to-end tests: the shell with a
// hand-built context (window "main", 1200x800, titled "Lumra", front end from
// the development server) and a handler with a few trivial commands.

#include <chrono>
#include <cstdint>
#include <orrel/args.hpp>
#include <orrel/json_string.hpp>
#include <orrel/runtime.hpp>
#include <orrel/thread.hpp>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "stand_in_host.hpp"

namespace {

using orrel::CommandRequest;
using stand_in::answer;

void answer_json(CommandRequest& request, const nlohmann::json& value) {
  answer(request, orrel::ResponseBody{value.dump()});
}

const nlohmann::json* json_payload(const CommandRequest& request) {
  return std::get_if<nlohmann::json>(&request.message.payload);
}

// What the handler saw, so the page can check it arrived intact.
nlohmann::json describe_payload(const CommandRequest& request) {
  if (const auto* json = json_payload(request)) return {{"kind", "json"}, {"value", *json}};
  const auto& bytes = std::get<std::vector<std::uint8_t>>(request.message.payload);
  return {{"kind", "bytes"}, {"value", bytes}};
}

std::int64_t int_arg(const CommandRequest& request, const char* key, std::int64_t fallback) {
  const auto* json = json_payload(request);
  if (json == nullptr || !json->is_object() || !json->contains(key)) return fallback;
  const auto& value = (*json)[key];
  return value.is_number_integer() ? value.get<std::int64_t>() : fallback;
}

bool handle(CommandRequest request) {
  // Small arguments: read here, where the stand-in answers most calls.
  if (!orrel::decode_args(request)) return true;
  const std::string& command = request.message.command;
  if (command == "echo") {
    answer_json(request, describe_payload(request));
  } else if (command == "echo_text") {
    answer(request, *orrel::encode_json_string(stand_in::text_arg(request, "text")));
  } else if (command == "slow_echo") {
    // On a worker, after a delay the page chooses, so answers overtake calls.
    orrel::spawn_command_task([request = std::move(request)]() mutable {
      std::this_thread::sleep_for(std::chrono::milliseconds(int_arg(request, "delay_ms", 0)));
      answer_json(request, describe_payload(request));
    });
  } else if (command == "big") {
    const auto size = static_cast<std::size_t>(int_arg(request, "size", 1 << 20));
    std::string text(size, 'x');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
    answer(request, *orrel::encode_json_string(std::move(text)));
  } else if (command == "fail") {
    answer(request, orrel::CommandError{nlohmann::json("the command failed on purpose")});
  } else if (command == "bytes_answer") {
    answer(request, orrel::ResponseBody{std::vector<std::uint8_t>{0, 1, 127, 128, 255}});
  } else if (command == "panic") {
    orrel::panic("the handler panicked on purpose");
  } else if (command == "drop") {
    // Handled, never answered: the shell rejects the call once it is let go.
  } else if (command == "task_panic") {
    // A fault inside a task: reported, and the call still settles.
    orrel::spawn_command_task(
        [request = std::move(request)] { orrel::panic("the task panicked on purpose"); });
  } else {
    return false;
  }
  return true;
}

orrel::IconImage test_icon() {
  constexpr std::uint32_t side = 32;
  std::vector<std::uint8_t> pixels;
  pixels.reserve(side * side * 4);
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      const bool on = (x / 8 + y / 8) % 2 == 0;
      pixels.insert(pixels.end(), {std::uint8_t(on ? 40 : 220), 90, 160, 255});
    }
  }
  return {std::move(pixels), side, side};
}

void host_main() {
  auto context = stand_in::context("Lumra");
  context.config.version = "2.4.7";
  context.default_window_icon = test_icon();
  stand_in::run(handle, std::move(context));
}

}  // namespace

int main() {
  return orrel::run_main(host_main);
}
