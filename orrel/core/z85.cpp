/*
 * Writes bytes as Z85 text: each four bytes form a big-endian 32-bit value, written as five
 * base-85 digits.
 */
#include "z85.hpp"

namespace orrel::detail {

std::string z85_encode(std::span<const std::uint8_t> bytes) {
  static constexpr char alphabet[] =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  std::string text;
  // Five characters for every four bytes; a tail of one to three bytes is never read.
  text.reserve(bytes.size() / 4 * 5);
  for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    std::uint32_t value = (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                          (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
    char group[5];
    for (int digit = 4; digit >= 0; --digit) {
      // Digits are filled from the last place back, so the most significant one comes first.
      group[digit] = alphabet[value % 85];
      value /= 85;
    }
    text.append(group, 5);
  }
  return text;
}

}  // namespace orrel::detail
