#pragma once

#include <optional>
#include <orrel/ipc.hpp>
#include <string>
#include <string_view>

namespace orrel {

// The text as one JSON string value, as encode_json_string writes it, when
// the text is UTF-8; nothing when it is not. One pass checks and measures,
// so a body need not be checked on its own first.
std::optional<ResponseBody> encode_utf8_json_string(std::string_view text);

// The text of `json`, decoded in place and viewed in json's buffer, when
// json is exactly one JSON string value whose text is UTF-8 (so no escape
// of a lone surrogate); nothing otherwise, json left as it was. Lets a
// backend hand a page the text itself instead of a JSON text to parse.
std::optional<std::string_view> decode_json_string_in_place(std::string& json);

}  // namespace orrel
