#pragma once

#include <string>
#include <string_view>

namespace common {

// ASCII case folding only: header names, URL schemes and hosts, and JSON
// escapes are ASCII, and no locale may change how they compare.
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

std::string ascii_lowered(std::string_view text);

}  // namespace common
