#include "page_codec.hpp"

#include <cmath>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

namespace orrel::gtk {
namespace {

enum PayloadKind : int { payload_json = 0, payload_bytes = 1 };

struct ValueUnref {
  void operator()(JSCValue* value) const { g_object_unref(value); }
};
using ValuePtr = std::unique_ptr<JSCValue, ValueUnref>;

struct BytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using BytesPtr = std::unique_ptr<GBytes, BytesUnref>;

ValuePtr element(JSCValue* array, unsigned index) {
  return ValuePtr(jsc_value_object_get_property_at_index(array, index));
}

// The string's UTF-8 bytes, embedded NULs kept.
std::optional<BytesPtr> string_bytes(JSCValue* value) {
  if (!jsc_value_is_string(value)) return std::nullopt;
  return BytesPtr(jsc_value_to_string_as_bytes(value));
}

std::string_view view(const BytesPtr& bytes) {
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  return {data == nullptr ? "" : data, size};
}

std::optional<std::string> string_at(JSCValue* array, unsigned index) {
  auto text = string_bytes(element(array, index).get());
  if (!text) return std::nullopt;
  return std::string(view(*text));
}

std::optional<std::uint32_t> id_at(JSCValue* array, unsigned index) {
  auto value = element(array, index);
  if (!jsc_value_is_number(value.get())) return std::nullopt;
  const double number = jsc_value_to_double(value.get());
  if (!(number >= 0.0 && number <= 4294967295.0) || std::floor(number) != number) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(number);
}

// UTF-8 of code points 0..255 back to the bytes they stand for.
std::optional<std::vector<std::uint8_t>> latin1_bytes(std::string_view utf8) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto lead = static_cast<std::uint8_t>(utf8[i]);
    if (lead < 0x80) {
      bytes.push_back(lead);
      continue;
    }
    if ((lead != 0xC2 && lead != 0xC3) || i + 1 == utf8.size()) return std::nullopt;
    const auto trail = static_cast<std::uint8_t>(utf8[++i]);
    if ((trail & 0xC0) != 0x80) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(((lead & 0x03) << 6) | (trail & 0x3F)));
  }
  return bytes;
}

std::optional<Payload> payload_at(JSCValue* array, unsigned kind_index, unsigned data_index) {
  auto kind = element(array, kind_index);
  if (!jsc_value_is_number(kind.get())) return std::nullopt;
  auto data = string_bytes(element(array, data_index).get());
  if (!data) return std::nullopt;
  switch (jsc_value_to_int32(kind.get())) {
    case payload_json: {
      auto json = nlohmann::json::parse(view(*data), nullptr, false);
      if (json.is_discarded()) return std::nullopt;
      return Payload(std::move(json));
    }
    case payload_bytes: {
      auto bytes = latin1_bytes(view(*data));
      if (!bytes) return std::nullopt;
      return Payload(std::move(*bytes));
    }
    default:
      return std::nullopt;
  }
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
  if (!jsc_value_is_array(message)) return std::nullopt;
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
