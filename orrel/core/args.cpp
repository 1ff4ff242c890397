/*
 * Reads named arguments from a command message's JSON payload and reports failures as a
 * CommandError whose JSON string names the key and the command. find_arg finds the key in an
 * object payload, and find_string adds a check that the value is a string. read_text_arg returns a
 * view into the message, read_owned_text_arg a copy, and take_text_arg moves the string out when
 * given the looked-up message. describe and plain_float render the found value in type-mismatch
 * messages.
 */
#include <charconv>
#include <cmath>
#include <orrel/args.hpp>
#include <system_error>

namespace orrel {
namespace {

std::string with_context(const ArgLookup& lookup, std::string inner) {
  return "invalid args `" + std::string(lookup.key) + "` for command `" +
         std::string(lookup.command) + "`: " + inner;
}

CommandError arg_error(const ArgLookup& lookup, std::string inner) {
  return CommandError{nlohmann::json(with_context(lookup, std::move(inner)))};
}

// The shortest digits that read back as the same number, in plain decimal
// notation with at least one digit after the point ("2.0", "1000.0").
std::string plain_float(double value) {
  if (!std::isfinite(value)) {
    if (std::isnan(value)) return "NaN";
    return value < 0 ? "-inf" : "inf";
  }
  char buffer[64];
  // Without a precision, to_chars writes the shortest round-trip digits. Examples: 1000.0 gives
  // "1e+03", so digits "1" and exponent 3 are padded to "1000.0"; 1.5 gives "1.5e+00", so "15"
  // splits to "1.5"; 0.05 gives "5e-02", which becomes "0." plus one zero plus "5".
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  int exponent = 0;
  // Skips the 'e' and a '+'; a '-' is left for from_chars to read.
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  exponent);

  std::string out;
  if (!mantissa.empty() && mantissa.front() == '-') {
    out.push_back('-');
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (const char c : mantissa) {
    if (c != '.') digits.push_back(c);
  }
  if (exponent >= 0) {
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      out += digits;
      out.append(whole - digits.size(), '0');
      out += ".0";
    } else {
      out += digits.substr(0, whole);
      out += '.';
      out += digits.substr(whole);
    }
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  }
  return out;
}

std::string describe(const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::null:
    case Type::discarded:
      return "null";
    case Type::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Type::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Type::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Type::number_float:
      return "floating point `" + plain_float(value.get<double>()) + "`";
    case Type::string:
      // dump adds the quotes and escapes.
      return "string " + value.dump();
    case Type::array:
      return "sequence";
    case Type::object:
      return "map";
    case Type::binary:
      return "byte array";
  }
  return "null";
}

std::expected<const std::string*, CommandError> find_string(const ArgLookup& lookup,
                                                            std::string_view expected) {
  auto found = find_arg(lookup);
  if (!found) return std::unexpected(std::move(found.error()));
  const nlohmann::json& value = **found;
  if (!value.is_string()) {
    return std::unexpected(arg_error(
        lookup, "invalid type: " + describe(value) + ", expected " + std::string(expected)));
  }
  // Points into the message's JSON, so it is valid only while the message lives.
  return value.get_ptr<const std::string*>();
}

}  // namespace

std::expected<const nlohmann::json*, CommandError> find_arg(const ArgLookup& lookup) {
  const std::string command(lookup.command);
  const std::string key(lookup.key);
  const auto* json = std::get_if<nlohmann::json>(&lookup.message.payload);
  if (!json) {
    // Undecoded arguments are a handler that skipped decode_args, not the page.
    const char* used = std::holds_alternative<ArgsText>(lookup.message.payload)
                           ? "'s arguments were not decoded"
                           : " used a bytes payload";
    return std::unexpected(arg_error(lookup, "command " + command + " expected a value for key " +
                                                 key + " but the IPC call" + used));
  }
  if (json->is_object()) {
    // A payload that is not an object is reported the same way as an absent key.
    if (const auto member = json->find(key); member != json->end()) return &*member;
  }
  return std::unexpected(arg_error(lookup, "command " + command + " missing required key " + key));
}

std::expected<std::string_view, CommandError> read_text_arg(const ArgLookup& lookup) {
  auto text = find_string(lookup, "a borrowed string");
  if (!text) return std::unexpected(std::move(text.error()));
  return std::string_view(**text);
}

std::expected<std::string, CommandError> read_owned_text_arg(const ArgLookup& lookup) {
  auto text = find_string(lookup, "a string");
  if (!text) return std::unexpected(std::move(text.error()));
  return **text;
}

std::expected<std::string, CommandError> take_text_arg(const ArgLookup& lookup,
                                                       CommandMessage& message) {
  auto text = find_string(lookup, "a string");
  if (!text) return std::unexpected(std::move(text.error()));
  if (&lookup.message != &message) return **text;  // not the lookup's: nothing to take from
  // lookup.message is this same non-const message, so the string is moved out and left in a valid
  // but unspecified state.
  return std::move(*const_cast<std::string*>(*text));
}

}  // namespace orrel
