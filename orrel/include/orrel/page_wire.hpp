#pragma once

// The page's call as the IPC internals script posts it where the web view
// hands the host a JSON text: [key, command, callback, error, kind, data].
// Kind 0 carries the arguments' JSON text, kind 1 raw bytes as a string of
// code points 0..255.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <orrel/command.hpp>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orrel {

struct WireCall {
  std::string key;
  std::string command;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  Payload payload;
};

// A call whose ids are known but whose arguments cannot be taken as sent;
// once its key is found good, it is rejected with `text`.
struct WireRejection {
  std::string key;
  std::string command;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  std::string text;
};

// Nothing (monostate) for a message that is no call: it is dropped unanswered.
using WireMessage = std::variant<std::monostate, WireCall, WireRejection>;

// A JavaScript string may hold an unpaired surrogate, which JSON text can
// only carry as a \uXXXX escape and UTF-8 not at all. A key or command name
// with one arrives with U+FFFD in its place (so it matches nothing); an
// argument with one makes the call a rejection naming the argument.
WireMessage decode_page_message_json(std::string_view json);

// Whether the JSON text holds a \uXXXX escape of a surrogate, paired or not.
// Such arguments need the whole message read the way that can name the
// argument; any other text can travel on undecoded.
bool holds_surrogate_escape(std::string_view json);

// UTF-8 of code points 0..255 back to the bytes they stand for.
std::optional<std::vector<std::uint8_t>> latin1_bytes(std::string_view utf8);

// What a call settles with when its answer is no JSON the page can take.
inline constexpr std::string_view not_json_answer = "the command's answer is not valid JSON";

// Bytes have no value form that survives the trip; they go as an array of
// byte values.
std::string bytes_as_json_array(std::span<const std::uint8_t> bytes);

// A command's error value as JSON text; text that is not UTF-8 is replaced
// rather than refused, so the page is always answered.
std::string error_json(const nlohmann::json& value);

}  // namespace orrel
