/*
 * Finds the first sequence in a body that is not well-formed UTF-8. It walks lead byte by lead
 * byte, checks each continuation against the range its lead allows, and skips ASCII runs eight
 * bytes at a time.
 */
#include "utf8.hpp"

#include <cstdint>
#include <cstring>

namespace http::detail {

std::optional<BodyNotUtf8> find_utf8_fault(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char lead = p[i];
    if (lead < 0x80) {
      ++i;
      // Bodies are mostly ASCII; skip it a word at a time.
      while (i + 8 <= n) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        // A set high bit in any of the eight bytes ends the skip, and the outer loop then examines
        // that word byte by byte.
        if (word & 0x8080808080808080ULL) break;
        i += 8;
      }
      continue;
    }
    std::size_t width = 0;
    unsigned char second_lo = 0x80;
    unsigned char second_hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      width = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      width = 3;
      if (lead == 0xE0) second_lo = 0xA0;  // overlong
      if (lead == 0xED) second_hi = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      width = 4;
      if (lead == 0xF0) second_lo = 0x90;  // overlong
      if (lead == 0xF4) second_hi = 0x8F;  // above U+10FFFF
    } else {
      // C0, C1, F5 to FF and stray continuation bytes land here and are reported as a one-byte
      // fault.
      return BodyNotUtf8{i, 1};
    }
    for (std::size_t k = 1; k < width; ++k) {
      if (i + k >= n) return BodyNotUtf8{i, std::nullopt};
      const unsigned char c = p[i + k];
      const unsigned char lo = k == 1 ? second_lo : 0x80;
      const unsigned char hi = k == 1 ? second_hi : 0xBF;
      // The reported length is k: E2 82 41 fails at k = 2 and reports two bytes, while E0 80 fails
      // at k = 1 and reports one.
      if (c < lo || c > hi) return BodyNotUtf8{i, k};
    }
    i += width;
  }
  return std::nullopt;
}

}  // namespace http::detail
