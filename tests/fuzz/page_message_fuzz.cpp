// The decoder of the page's call as JSON text: any text is a call, a
// rejection or nothing, and never an exception; what it hands on can be
// written as JSON again; a plain well-formed call arrives as sent.

#include <orrel/page_wire.hpp>

#include "fuzz_check.hpp"

namespace {

void check_writable(const nlohmann::json& value, const char* what) {
  try {
    (void)value.dump();
  } catch (const nlohmann::json::exception& error) {
    fuzz::fail(std::string(what) + " cannot be written as JSON: " + error.what());
  }
}

// The call nlohmann reads from a message that needs none of the decoder's
// leniency: six members, ids as unsigned integers, JSON arguments.
std::optional<orrel::WireCall> plain_call(std::string_view text) {
  const auto message = nlohmann::json::parse(text, nullptr, false);
  if (!message.is_array() || message.size() != 6 || !message[0].is_string() ||
      !message[1].is_string() || !message[2].is_number_unsigned() ||
      !message[3].is_number_unsigned() || !message[4].is_number_integer() ||
      message[4].get<std::int64_t>() != 0 || !message[5].is_string()) {
    return std::nullopt;
  }
  const auto callback = message[2].get<std::uint64_t>();
  const auto error = message[3].get<std::uint64_t>();
  if (callback > 0xFFFFFFFFu || error > 0xFFFFFFFFu) return std::nullopt;
  auto args = nlohmann::json::parse(message[5].get<std::string>(), nullptr, false);
  if (args.is_discarded()) return std::nullopt;
  return orrel::WireCall{message[0].get<std::string>(), message[1].get<std::string>(),
                         static_cast<std::uint32_t>(callback), static_cast<std::uint32_t>(error),
                         orrel::Payload(std::move(args))};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  orrel::WireMessage decoded;
  try {
    decoded = orrel::decode_page_message_json(text);
  } catch (const std::exception& error) {
    fuzz::fail(std::string("the decoder threw: ") + error.what());
  }

  if (const auto* call = std::get_if<orrel::WireCall>(&decoded)) {
    check_writable(call->key, "the key");
    check_writable(call->command, "the command");
    if (const auto* args = std::get_if<nlohmann::json>(&call->payload)) {
      check_writable(*args, "the arguments");
    }
  } else if (const auto* rejection = std::get_if<orrel::WireRejection>(&decoded)) {
    check_writable(rejection->command, "the command");
    check_writable(rejection->text, "the rejection");
  }

  if (const auto expected = plain_call(text)) {
    const auto* call = std::get_if<orrel::WireCall>(&decoded);
    fuzz::check(call != nullptr, "a well-formed call was not taken as one");
    fuzz::check(call->key == expected->key && call->command == expected->command &&
                    call->callback == expected->callback && call->error == expected->error,
                "a well-formed call arrived with other names or ids");
    const auto* args = std::get_if<nlohmann::json>(&call->payload);
    fuzz::check(args != nullptr && *args == std::get<nlohmann::json>(expected->payload),
                "a well-formed call's arguments changed");
  }
  return 0;
}
