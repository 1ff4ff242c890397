#include "page_codec.hpp"

#include <cmath>
#include <memory>
#include <orrel/page_wire.hpp>
#include <span>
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

// The string's UTF-8 bytes (NULs kept) when UTF-8 can carry it whole. The
// direct read stops at a lone surrogate, so a cut text would pass for the
// whole: such a string is left to the JSON road, which escapes it.
std::optional<std::string> whole_string(JSCValue* value) {
  if (!jsc_value_is_string(value)) return std::nullopt;
  ValuePtr well_formed(jsc_value_object_invoke_method(value, "isWellFormed", G_TYPE_NONE));
  if (!jsc_value_is_boolean(well_formed.get()) || !jsc_value_to_boolean(well_formed.get())) {
    jsc_context_clear_exception(jsc_value_get_context(value));
    return std::nullopt;
  }
  BytesPtr bytes(jsc_value_to_string_as_bytes(value));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  return std::string(data == nullptr ? "" : data, size);
}

std::optional<std::string> string_at(JSCValue* array, unsigned index) {
  return whole_string(element(array, index).get());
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

std::optional<Payload> payload_at(JSCValue* array, unsigned kind_index, unsigned data_index) {
  auto kind = id_at(array, kind_index);
  auto data = string_at(array, data_index);
  if (!kind || !data) return std::nullopt;
  switch (*kind) {
    case payload_json: {
      auto json = nlohmann::json::parse(*data, nullptr, false);
      if (json.is_discarded()) return std::nullopt;
      return Payload(std::move(json));
    }
    case payload_bytes: {
      auto bytes = latin1_bytes(*data);
      if (!bytes) return std::nullopt;
      return Payload(std::move(*bytes));
    }
    default:
      return std::nullopt;
  }
}

bool has_call_shape(JSCValue* message) {
  if (!jsc_value_is_array(message)) return false;
  ValuePtr length(jsc_value_object_get_property(message, "length"));
  return jsc_value_is_number(length.get()) && jsc_value_to_double(length.get()) == 6.0;
}

// A call as the page script makes it, its texts all whole and its arguments
// JSON that parses: nearly every message, read without a detour.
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

std::string bytes_as_json_array(std::span<const std::uint8_t> bytes) {
  std::string text = "[";
  text.reserve(bytes.size() * 4 + 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) text += ',';
    text += std::to_string(bytes[i]);
  }
  text += ']';
  return text;
}

std::string error_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

EncodedAnswer value_from_json(JSCContext* context, const std::string& json) {
  if (json.find('\0') != std::string::npos) {
    return {nullptr, error_json("the command's answer is not valid JSON")};
  }
  JSCValue* value = jsc_value_new_from_json(context, json.c_str());
  if (jsc_context_get_exception(context) != nullptr || value == nullptr) {
    jsc_context_clear_exception(context);
    if (value != nullptr) g_object_unref(value);
    return {nullptr, error_json("the command's answer is not valid JSON")};
  }
  return {value, {}};
}

}  // namespace

std::optional<DecodedMessage> decode_page_message(JSCValue* message) {
  if (!has_call_shape(message)) return std::nullopt;
  if (auto call = plain_call(message)) return call;
  return call_from_json(message);
}

EncodedAnswer encode_answer(JSCContext* context, InvokeOutcome outcome) {
  if (auto* failure = std::get_if<CommandError>(&outcome)) {
    return {nullptr, error_json(failure->value)};
  }
  auto& body = std::get<ResponseBody>(outcome).value;
  if (auto* json = std::get_if<std::string>(&body)) return value_from_json(context, *json);
  // Bytes have no value form that survives the trip; they arrive as an array
  // of byte values.
  return value_from_json(context, bytes_as_json_array(std::get<std::vector<std::uint8_t>>(body)));
}

}  // namespace orrel::gtk
