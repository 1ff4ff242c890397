#pragma once

// The wire form between the IPC internals script and the shell. A call
// arrives as [key, command, callback, error, kind, data]: kind 0 carries the
// arguments' JSON text, kind 1 raw bytes as a string of code points 0..255
// (structured clone drops typed arrays on the way). An answer leaves as a
// value for the page (a success) or as an error message holding the error
// value's JSON text (a failure), which the script parses back.

#include <jsc/jsc.h>

#include <cstdint>
#include <optional>
#include <orrel/ipc.hpp>
#include <string>

namespace orrel::gtk {

struct DecodedMessage {
  std::string key;
  std::string command;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  Payload payload;
};

// Nothing for a message of another shape; the shell drops it unanswered,
// like a message with the wrong key.
std::optional<DecodedMessage> decode_page_message(JSCValue* message);

// A success as a value of `context` (owned by the caller), or the error
// message that rejects the call instead when the body cannot be a value.
struct EncodedAnswer {
  JSCValue* value = nullptr;
  std::string error_message;
};

EncodedAnswer encode_answer(JSCContext* context, InvokeOutcome outcome);

}  // namespace orrel::gtk
