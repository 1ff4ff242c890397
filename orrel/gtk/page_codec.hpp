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
#include <orrel/command.hpp>
#include <string>

namespace orrel::gtk {

struct DecodedMessage {
  std::string key;
  std::string command;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  Payload payload;
  // Set for a call whose arguments cannot be taken as sent (a string with a
  // lone surrogate): once its key is found good, it is rejected with this.
  std::optional<std::string> rejection{};
};

// Nothing for a message of another shape; the shell drops it unanswered,
// like a message with the wrong key. The page's strings arrive whole: a key
// or command name with a lone surrogate has U+FFFD in its place, so it
// matches nothing (see decode_page_message_json).
std::optional<DecodedMessage> decode_page_message(JSCValue* message);

// An outcome made ready for the page on the thread that answers, leaving the
// main thread only the JavaScriptCore calls: a text the page gets as a string
// (an answer that is one JSON string value, decoded in place), a JSON text for
// JavaScriptCore to parse, or the error message that rejects the call.
struct PreparedAnswer {
  enum class Kind { text, json, error };
  Kind kind = Kind::error;
  std::string buffer;
  // Where the text lies in buffer (Kind::text).
  std::size_t offset = 0;
  std::size_t length = 0;
};

PreparedAnswer prepare_answer(InvokeOutcome outcome);

// A success as a value of `context` (owned by the caller), or the error
// message that rejects the call instead when the body cannot be a value.
// Main thread only. The answer's buffer is gone once this returns.
struct EncodedAnswer {
  JSCValue* value = nullptr;
  std::string error_message;
};

EncodedAnswer encode_answer(JSCContext* context, PreparedAnswer answer);
EncodedAnswer encode_answer(JSCContext* context, InvokeOutcome outcome);

}  // namespace orrel::gtk
