#include <bit>
#include <cmath>
#include <common/ascii.hpp>
#include <nlohmann/json.hpp>
#include <orrel/args.hpp>
#include <orrel/json_string.hpp>
#include <orrel/page_wire.hpp>

#include "json_text.hpp"

namespace orrel {
namespace {

enum PayloadKind : int { payload_json = 0, payload_bytes = 1 };

constexpr std::string_view replacement_escape = "\\ufffd";
constexpr std::string_view replacement = "\xEF\xBF\xBD";

using json_text::escaped_unit;
using json_text::is_high_surrogate;
using json_text::is_low_surrogate;

// The JSON text with each escape of an unpaired surrogate replaced by
// `stand_in` (an escape); nothing when there was none. Other text is left
// alone, so the parser still judges it.
std::optional<std::string> without_lone_surrogates(std::string_view json,
                                                   std::string_view stand_in = replacement_escape) {
  std::string out;
  bool replaced = false;
  std::size_t copied = 0;
  bool in_string = false;
  for (std::size_t at = 0; at < json.size(); ++at) {
    const char c = json[at];
    if (!in_string) {
      in_string = c == '"';
      continue;
    }
    if (c == '"') {
      in_string = false;
      continue;
    }
    if (c != '\\') continue;
    const int unit = escaped_unit(json, at);
    if (unit < 0) {
      ++at;  // a two-character escape
      continue;
    }
    if (is_high_surrogate(unit) && is_low_surrogate(escaped_unit(json, at + 6))) {
      at += 11;
      continue;
    }
    if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      out.append(json.substr(copied, at - copied));
      out.append(stand_in);
      copied = at + 6;
      replaced = true;
    }
    at += 5;
  }
  if (!replaced) return std::nullopt;
  out.append(json.substr(copied));
  return out;
}

nlohmann::json parse_tolerant(std::string_view json, bool& had_lone) {
  const auto cleaned = without_lone_surrogates(json);
  had_lone = cleaned.has_value();
  return nlohmann::json::parse(cleaned ? std::string_view(*cleaned) : json, nullptr, false);
}

// A private-use character the text holds nowhere, raw or escaped, to mark
// where the unpaired surrogates stood: a U+FFFD the page really sent must not
// be taken for one. Its escape and its UTF-8.
std::optional<std::pair<std::string, std::string>> unused_marker(std::string_view json) {
  const std::string lower = common::ascii_lowered(json);
  static constexpr char hex[] = "0123456789abcdef";
  for (unsigned low = 0; low < 0x100; ++low) {
    const unsigned point = 0xE000 + low;
    const std::string escape = std::string("\\ue0") + hex[low >> 4] + hex[low & 15];
    const std::string utf8{static_cast<char>(0xE0 | (point >> 12)),
                           static_cast<char>(0x80 | ((point >> 6) & 0x3F)),
                           static_cast<char>(0x80 | (point & 0x3F))};
    if (lower.find(escape) == std::string::npos && json.find(utf8) == std::string_view::npos) {
      return std::pair{escape, utf8};
    }
  }
  return std::nullopt;
}

bool holds(const std::string& text, std::string_view marker) {
  return text.find(marker) != std::string::npos;
}

bool contains_marker(const nlohmann::json& value, std::string_view marker) {
  if (value.is_string()) return holds(value.get_ref<const std::string&>(), marker);
  if (value.is_array()) {
    for (const auto& item : value) {
      if (contains_marker(item, marker)) return true;
    }
  }
  if (value.is_object()) {
    for (const auto& [key, item] : value.items()) {
      if (holds(key, marker) || contains_marker(item, marker)) return true;
    }
  }
  return false;
}

// The argument (a key of the arguments object) whose key or value holds an
// unpaired surrogate, shown with U+FFFD in its place; empty when none is
// found (the arguments are no object).
std::string argument_with_lone_surrogate(std::string_view args_json) {
  const auto marker = unused_marker(args_json);
  if (!marker) return {};
  const auto marked = without_lone_surrogates(args_json, marker->first);
  if (!marked) return {};
  const nlohmann::json args = nlohmann::json::parse(*marked, nullptr, false);
  if (!args.is_object()) return {};
  for (const auto& [key, item] : args.items()) {
    if (!holds(key, marker->second) && !contains_marker(item, marker->second)) continue;
    std::string name = key;
    for (std::size_t at; (at = name.find(marker->second)) != std::string::npos;) {
      name.replace(at, marker->second.size(), replacement);
    }
    return name;
  }
  return {};
}

std::optional<std::uint32_t> id_of(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number <= 0xFFFFFFFFu) return static_cast<std::uint32_t>(number);
    return std::nullopt;
  }
  if (value.is_number_float()) {
    const double number = value.get<double>();
    if (number >= 0.0 && number <= 4294967295.0 && std::floor(number) == number) {
      return static_cast<std::uint32_t>(number);
    }
  }
  return std::nullopt;
}

// The arguments as the page script nearly always writes them, an object of
// strings ({"endpoint":"/x","body":"..."}), read without the general parser,
// which takes tens of milliseconds for a MiB. Nothing for anything else
// (other values, blanks, surrogate escapes): the general parser reads that.
std::optional<nlohmann::json> string_object(std::string_view json) {
  if (json.size() < 2 || json.front() != '{') return std::nullopt;
  nlohmann::json object = nlohmann::json::object();
  std::size_t at = 1;
  if (json[at] == '}')
    return at + 1 == json.size() ? std::optional(std::move(object)) : std::nullopt;
  for (;;) {
    auto key = decode_json_string_at(json, at);
    if (!key || at >= json.size() || json[at] != ':') return std::nullopt;
    ++at;
    auto value = decode_json_string_at(json, at);
    if (!value || at >= json.size()) return std::nullopt;
    object[std::move(*key)] = std::move(*value);  // a later key wins, as with the parser
    if (json[at] == '}') {
      if (at + 1 != json.size()) return std::nullopt;
      return object;
    }
    if (json[at] != ',') return std::nullopt;
    ++at;
  }
}

std::string unpaired_rejection(std::string_view args_json, const std::string& command) {
  return "invalid args `" + argument_with_lone_surrogate(args_json) + "` for command `" + command +
         "`: the text holds an unpaired surrogate, which has no UTF-8 form";
}

}  // namespace

bool holds_surrogate_escape(std::string_view json) {
  // Arguments run to megabytes, often with a backslash every few bytes:
  // "\\u" is looked for eight places at a time.
  const auto* p = reinterpret_cast<const unsigned char*>(json.data());
  const std::size_t size = json.size();
  for (std::size_t at = 0; at + 1 < size;) {
    std::size_t hit = at;
    if (size - at >= 9) {
      const std::uint64_t pairs = json_text::bytes_equal(json_text::load_word(p + at), '\\') &
                                  json_text::bytes_equal(json_text::load_word(p + at + 1), 'u');
      if (pairs == 0) {
        at += 8;
        continue;
      }
      hit = at + static_cast<std::size_t>(std::countr_zero(pairs)) / 8;
    } else if (p[at] != '\\' || p[at + 1] != 'u') {
      ++at;
      continue;
    }
    at = hit + 1;
    // After an odd run of backslashes this one is escaped itself: "\\\\u".
    std::size_t run = 0;
    while (run < hit && p[hit - 1 - run] == '\\') ++run;
    if (run % 2 != 0) continue;
    const int unit = escaped_unit(json, hit);
    if (is_high_surrogate(unit) || is_low_surrogate(unit)) return true;
  }
  return false;
}

bool decode_args(CommandRequest& request) {
  auto* undecoded = std::get_if<ArgsText>(&request.message.payload);
  if (undecoded == nullptr) return true;
  // The text goes when this returns; only the decoded value stays.
  const ArgsText args = std::move(*undecoded);
  const std::string_view text = args.text();
  if (args.bytes()) {
    if (auto bytes = latin1_bytes(text)) {
      request.message.payload = std::move(*bytes);
      return true;
    }
  } else {
    bool lone = false;
    auto fast = string_object(text);
    nlohmann::json value = fast ? std::move(*fast) : parse_tolerant(text, lone);
    if (lone) {
      auto& resolver = request.resolver;
      resolve_command(
          resolver.webview, resolver.responder,
          CommandError{nlohmann::json(unpaired_rejection(text, request.message.command))},
          resolver.command, resolver.callback, resolver.error);
      return false;
    }
    if (!value.is_discarded()) {
      request.message.payload = std::move(value);
      return true;
    }
  }
  request.resolver.responder.release_unanswered();
  return false;
}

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

WireMessage decode_page_message_json(std::string_view json) {
  bool outer_lone = false;  // a key or command with U+FFFD matches nothing anyway
  const nlohmann::json message = parse_tolerant(json, outer_lone);
  if (!message.is_array() || message.size() != 6) return {};
  if (!message[0].is_string() || !message[1].is_string() || !message[4].is_number_integer() ||
      !message[5].is_string()) {
    return {};
  }
  const auto callback = id_of(message[2]);
  const auto error = id_of(message[3]);
  if (!callback || !error) return {};
  std::string key = message[0].get<std::string>();
  std::string command = message[1].get<std::string>();
  const auto& data = message[5].get_ref<const std::string&>();

  switch (message[4].get<std::int64_t>()) {
    case payload_json: {
      bool lone = false;
      nlohmann::json args = parse_tolerant(data, lone);
      if (args.is_discarded()) return {};
      if (lone) {
        return WireRejection{std::move(key), command, *callback, *error,
                             unpaired_rejection(data, command)};
      }
      return WireCall{std::move(key), std::move(command), *callback, *error,
                      Payload(std::move(args))};
    }
    case payload_bytes: {
      auto bytes = latin1_bytes(data);
      if (!bytes) return {};
      return WireCall{std::move(key), std::move(command), *callback, *error,
                      Payload(std::move(*bytes))};
    }
    default:
      return {};
  }
}

}  // namespace orrel
