#pragma once

// What the JSON readers and writers of the core share: \uXXXX escapes, and
// looking at text eight bytes at a time (bodies and arguments run to
// megabytes).

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace orrel::json_text {

inline int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of the \uXXXX escape at `at` (its backslash), or -1.
inline int escaped_unit(std::string_view json, std::size_t at) {
  if (at > json.size() || json.size() - at < 6 || json[at] != '\\' || json[at + 1] != 'u') {
    return -1;
  }
  int unit = 0;
  for (std::size_t k = 2; k < 6; ++k) {
    const int digit = hex_digit(json[at + k]);
    if (digit < 0) return -1;
    unit = unit << 4 | digit;
  }
  return unit;
}

inline bool is_high_surrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool is_low_surrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

inline constexpr std::uint64_t ones = 0x0101010101010101ULL;
inline constexpr std::uint64_t highs = 0x8080808080808080ULL;

// Eight bytes, the first in the lowest bits whatever the machine.
inline std::uint64_t load_word(const unsigned char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = std::byteswap(word);
  return word;
}

// Bit 7 set in exactly the bytes that are `byte`.
inline std::uint64_t bytes_equal(std::uint64_t word, unsigned char byte) {
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
  const std::uint64_t x = word ^ (ones * byte);
  return ~(((x & low7) + low7) | x | low7);
}

}  // namespace orrel::json_text
