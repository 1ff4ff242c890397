#pragma once

#include <common/utf8.hpp>
#include <cstddef>
#include <expected>
#include <optional>
#include <orrel/command.hpp>
#include <orrel/error.hpp>
#include <string>
#include <string_view>

namespace orrel {

// The text as one JSON string value. Cannot fail for a text; the error is
// part of the signature for other kinds of body.
std::expected<ResponseBody, ShellError> encode_json_string(std::string text);

// Whether the text is UTF-8, by the rules of the HTTP client's body check.
using common::is_utf8;

// The text as one JSON string value, as encode_json_string writes it, when
// the text is UTF-8; nothing when it is not. One pass checks and measures,
// so a body need not be checked on its own first.
std::optional<ResponseBody> encode_utf8_json_string(std::string_view text);

// The text of `json`, decoded in place and viewed in json's buffer, when
// json is exactly one JSON string value whose text is UTF-8 (so no escape
// of a lone surrogate); nothing otherwise, json left as it was. Lets a
// backend hand a page the text itself instead of a JSON text to parse.
std::optional<std::string_view> decode_json_string_in_place(std::string& json);

// The text of the JSON string value that starts at json[at] (its opening
// quote), on the same terms; `at` then moves past its closing quote. Nothing,
// `at` unmoved, when no such value starts there.
std::optional<std::string> decode_json_string_at(std::string_view json, std::size_t& at);

}  // namespace orrel
