#pragma once

#include <http/error.hpp>
#include <optional>
#include <string_view>

namespace http::detail {

// The first fault in `bytes`, measured the way the body's error texts report it: the count of
// valid bytes before it, and the length of the broken sequence (absent when the input ends
// inside a character).
std::optional<BodyNotUtf8> find_utf8_fault(std::string_view bytes);

}  // namespace http::detail
