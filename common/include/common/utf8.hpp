#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace common {

// What a UTF-8 sequence with this first byte must look like: its width (0
// for a byte no character starts with) and the range of its second byte,
// which rules out overlong forms, surrogates and anything above U+10FFFF.
struct Utf8Lead {
  std::size_t width = 0;
  unsigned char second_lo = 0x80;
  unsigned char second_hi = 0xBF;
};

constexpr Utf8Lead utf8_lead(unsigned char lead) {
  Utf8Lead result;
  if (lead >= 0xC2 && lead <= 0xDF) {
    result.width = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    result.width = 3;
    if (lead == 0xE0) result.second_lo = 0xA0;
    if (lead == 0xED) result.second_hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    result.width = 4;
    if (lead == 0xF0) result.second_lo = 0x90;
    if (lead == 0xF4) result.second_hi = 0x8F;
  }
  return result;
}

// The width of the multi-byte character at p[at], or 0 when none starts
// there or it is cut short by `size`. Inline: the JSON codec calls it for
// every non-ASCII character of megabyte bodies.
inline std::size_t utf8_width(const unsigned char* p, std::size_t at, std::size_t size) {
  const Utf8Lead lead = utf8_lead(p[at]);
  if (lead.width == 0 || size - at < lead.width) return 0;
  if (p[at + 1] < lead.second_lo || p[at + 1] > lead.second_hi) return 0;
  for (std::size_t k = 2; k < lead.width; ++k) {
    if (p[at + k] < 0x80 || p[at + k] > 0xBF) return 0;
  }
  return lead.width;
}

// The first fault of a text that is not UTF-8: the count of good bytes
// before it, and the length of the broken sequence (absent when the text
// ends inside a character).
struct Utf8Fault {
  std::size_t valid_up_to = 0;
  std::optional<std::size_t> error_len;
  bool operator==(const Utf8Fault&) const = default;
};

std::optional<Utf8Fault> find_utf8_fault(std::string_view text);

inline bool is_utf8(std::string_view text) {
  return !find_utf8_fault(text).has_value();
}

}  // namespace common
