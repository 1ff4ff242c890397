// encode_json_string: for a UTF-8 text the JSON text it writes holds exactly
// that text, and never breaks the page's one-line answer script.
// encode_utf8_json_string: the same text, for exactly the UTF-8 texts.

#include <orrel/json_string.hpp>

#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(fuzz::text_of(data, size));
  const auto body = orrel::encode_json_string(text);
  fuzz::check(body.has_value(), "a text failed to encode");
  const auto* json = std::get_if<std::string>(&body->value);
  fuzz::check(json != nullptr, "a text encoded as bytes");
  fuzz::check(json->size() >= 2 && json->front() == '"' && json->back() == '"',
              "not one quoted JSON string: " + *json);
  for (const char c : *json) {
    fuzz::check(static_cast<unsigned char>(c) >= 0x20, "a raw control byte in the JSON text");
  }
  const auto checked = orrel::encode_utf8_json_string(text);
  fuzz::check(checked.has_value() == fuzz::is_utf8(text),
              checked ? "a text that is not UTF-8 was encoded as UTF-8"
                      : "a UTF-8 text was refused as not UTF-8");
  if (!checked) return 0;
  fuzz::check(std::get<std::string>(checked->value) == *json,
              "the checked encoding differs from the plain one");
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(*json);
  } catch (const nlohmann::json::exception& error) {
    fuzz::fail(std::string("the JSON text does not parse: ") + error.what());
  }
  fuzz::check(parsed.is_string() && parsed.get_ref<const std::string&>() == text,
              "the JSON text holds another text: " + *json);
  return 0;
}
