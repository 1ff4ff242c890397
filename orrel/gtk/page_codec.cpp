#include "page_codec.hpp"

#include <cmath>
#include <memory>
#include <orrel/json_string.hpp>
#include <orrel/page_wire.hpp>
#include <utility>
#include <variant>

namespace orrel::gtk {
namespace {

struct ValueUnref {
  void operator()(JSCValue* value) const { g_object_unref(value); }
};
using ValuePtr = std::unique_ptr<JSCValue, ValueUnref>;

struct BytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using BytesPtr = std::unique_ptr<GBytes, BytesUnref>;

enum PayloadKind : std::uint32_t { payload_json = 0, payload_bytes = 1 };

ValuePtr element(JSCValue* array, unsigned index) {
  return ValuePtr(jsc_value_object_get_property_at_index(array, index));
}

std::string_view view_of(GBytes* bytes) {
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  return {data == nullptr ? "" : data, size};
}

// The string's UTF-8 bytes (NULs kept) when UTF-8 can carry it whole. The
// direct read stops at a lone surrogate, so a cut text would pass for the
// whole: such a string is left to the JSON road, which escapes it.
std::optional<BytesPtr> whole_string_bytes(JSCValue* value) {
  if (!jsc_value_is_string(value)) return std::nullopt;
  ValuePtr well_formed(jsc_value_object_invoke_method(value, "isWellFormed", G_TYPE_NONE));
  if (!jsc_value_is_boolean(well_formed.get()) || !jsc_value_to_boolean(well_formed.get())) {
    jsc_context_clear_exception(jsc_value_get_context(value));
    return std::nullopt;
  }
  return BytesPtr(jsc_value_to_string_as_bytes(value));
}

std::optional<std::string> string_at(JSCValue* array, unsigned index) {
  auto bytes = whole_string_bytes(element(array, index).get());
  if (!bytes) return std::nullopt;
  return std::string(view_of(bytes->get()));
}

// A whole number from 0 to 2^32 - 1.
std::optional<std::uint32_t> id_at(JSCValue* array, unsigned index) {
  auto value = element(array, index);
  if (!jsc_value_is_number(value.get())) return std::nullopt;
  const double number = jsc_value_to_double(value.get());
  if (!(number >= 0.0 && number <= 4294967295.0) || std::floor(number) != number) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(number);
}

// The arguments as posted, left undecoded: the worker that runs the call
// decodes them. Only a JSON text with a surrogate escape is refused here, so
// the message takes the road that names the argument.
std::optional<Payload> payload_at(JSCValue* array, unsigned kind_index, unsigned data_index) {
  auto kind = id_at(array, kind_index);
  if (!kind || (*kind != payload_json && *kind != payload_bytes)) return std::nullopt;
  auto data = whole_string_bytes(element(array, data_index).get());
  if (!data) return std::nullopt;
  const std::string_view text = view_of(data->get());
  if (*kind == payload_json && holds_surrogate_escape(text)) return std::nullopt;
  // The bytes JavaScriptCore made go on as they are, not copied.
  std::shared_ptr<GBytes> owner(data->release(), g_bytes_unref);
  return Payload(ArgsText{std::move(owner), text, *kind == payload_bytes});
}

bool has_call_shape(JSCValue* message) {
  if (!jsc_value_is_array(message)) return false;
  ValuePtr length(jsc_value_object_get_property(message, "length"));
  return jsc_value_is_number(length.get()) && jsc_value_to_double(length.get()) == 6.0;
}

// A call as the page script makes it, its texts all whole and its arguments
// free of surrogate escapes: nearly every message, read without a detour.
std::optional<DecodedMessage> plain_call(JSCValue* message) {
  auto key = string_at(message, 0);
  auto command = string_at(message, 1);
  auto callback = id_at(message, 2);
  auto error = id_at(message, 3);
  if (!key || !command || !callback || !error) return std::nullopt;
  auto payload = payload_at(message, 4, 5);
  if (!payload) return std::nullopt;
  return DecodedMessage{std::move(*key), std::move(*command), *callback, *error,
                        std::move(*payload)};
}

// Everything else goes through the message's JSON text, where a lone
// surrogate is an escape (JSON.stringify writes one so) and the shared
// decoder decides: U+FFFD in a key or name, a rejection for an argument.
std::optional<DecodedMessage> call_from_json(JSCValue* message) {
  std::unique_ptr<char, decltype(&g_free)> json(jsc_value_to_json(message, 0), g_free);
  if (!json) {
    jsc_context_clear_exception(jsc_value_get_context(message));
    return std::nullopt;
  }
  auto wire = decode_page_message_json(json.get());
  if (auto* call = std::get_if<WireCall>(&wire)) {
    return DecodedMessage{std::move(call->key), std::move(call->command), call->callback,
                          call->error, std::move(call->payload)};
  }
  if (auto* refused = std::get_if<WireRejection>(&wire)) {
    return DecodedMessage{std::move(refused->key),
                          std::move(refused->command),
                          refused->callback,
                          refused->error,
                          Payload{},
                          std::move(refused->text)};
  }
  return std::nullopt;
}

EncodedAnswer value_from_json(JSCContext* context, const std::string& json) {
  JSCValue* value = jsc_value_new_from_json(context, json.c_str());
  if (jsc_context_get_exception(context) != nullptr || value == nullptr) {
    jsc_context_clear_exception(context);
    if (value != nullptr) g_object_unref(value);
    return {nullptr, error_json(not_json_answer)};
  }
  return {value, {}};
}

// The text as a page string, made from its UTF-8 bytes where they lie: the
// bytes object takes the buffer over, and frees it as soon as the string is
// made, before WebKit copies the answer on.
JSCValue* value_from_text(JSCContext* context, std::string buffer, std::size_t offset,
                          std::size_t length) {
  auto* owned = new std::string(std::move(buffer));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data() + offset, length, [](gpointer data) { delete static_cast<std::string*>(data); },
      owned);
  JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  return value;
}

PreparedAnswer json_answer(std::string json) {
  // JavaScriptCore reads the text up to its first NUL.
  if (json.find('\0') != std::string::npos) {
    return {PreparedAnswer::Kind::error, error_json(not_json_answer)};
  }
  return {PreparedAnswer::Kind::json, std::move(json)};
}

}  // namespace

std::optional<DecodedMessage> decode_page_message(JSCValue* message) {
  if (!has_call_shape(message)) return std::nullopt;
  if (auto call = plain_call(message)) return call;
  return call_from_json(message);
}

PreparedAnswer prepare_answer(InvokeOutcome outcome) {
  if (auto* failure = std::get_if<CommandError>(&outcome)) {
    return {PreparedAnswer::Kind::error, error_json(failure->value)};
  }
  auto& body = std::get<ResponseBody>(outcome).value;
  if (auto* text = std::get_if<ResponseText>(&body)) {
    // The page's string is made from the text as it is: no JSON on the way.
    // A text that is not UTF-8 (a producer's fault) is refused, as JSON.
    if (!is_utf8(text->text)) {
      return json_answer(std::get<std::string>(encode_json_string(std::move(text->text))->value));
    }
    const std::size_t length = text->text.size();
    return {PreparedAnswer::Kind::text, std::move(text->text), 0, length};
  }
  if (auto* json = std::get_if<std::string>(&body)) {
    // Most answers are one string value; the page gets its text without a
    // JSON parser between, which for a large text also keeps the parser's
    // copies out of memory.
    if (const auto text = decode_json_string_in_place(*json)) {
      const auto offset = static_cast<std::size_t>(text->data() - json->data());
      return {PreparedAnswer::Kind::text, std::move(*json), offset, text->size()};
    }
    return json_answer(std::move(*json));
  }
  // Bytes have no value form that survives the trip; they arrive as an array
  // of byte values.
  return json_answer(bytes_as_json_array(std::get<std::vector<std::uint8_t>>(body)));
}

EncodedAnswer encode_answer(JSCContext* context, PreparedAnswer answer) {
  switch (answer.kind) {
    case PreparedAnswer::Kind::text:
      return {value_from_text(context, std::move(answer.buffer), answer.offset, answer.length), {}};
    case PreparedAnswer::Kind::json: {
      const std::string json = std::move(answer.buffer);  // gone with this scope
      return value_from_json(context, json);
    }
    case PreparedAnswer::Kind::error:
      break;
  }
  return {nullptr, std::move(answer.buffer)};
}

EncodedAnswer encode_answer(JSCContext* context, InvokeOutcome outcome) {
  return encode_answer(context, prepare_answer(std::move(outcome)));
}

}  // namespace orrel::gtk
