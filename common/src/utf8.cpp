/*
 * Finds the first malformed UTF-8 sequence: where the valid prefix ends and how long the bad part
 * is, with no length when the text ends mid-sequence. ASCII runs are skipped eight bytes at a
 * time, and only a sequence that utf8_width refuses is examined again by fault_at.
 */
#include <bit>
#include <common/utf8.hpp>
#include <cstdint>
#include <cstring>

namespace common {
namespace {

constexpr std::uint64_t highs = 0x8080808080808080ULL;

// Where the sequence at p[at], which utf8_width refused, breaks.
Utf8Fault fault_at(const unsigned char* p, std::size_t at, std::size_t size) {
  const Utf8Lead lead = utf8_lead(p[at]);
  // A byte that cannot lead a sequence is a one-byte fault.
  if (lead.width == 0) return {at, 1};
  for (std::size_t k = 1; k < lead.width; ++k) {
    if (at + k >= size) break;
    const unsigned char lo = k == 1 ? lead.second_lo : 0x80;
    const unsigned char hi = k == 1 ? lead.second_hi : 0xBF;
    if (p[at + k] < lo || p[at + k] > hi) return {at, k};
  }
  return {at, std::nullopt};
}

}  // namespace

std::optional<Utf8Fault> find_utf8_fault(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t at = 0;
  while (at < size) {
    // Texts are mostly ASCII; it is skipped a word at a time.
    if (size - at >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p + at, 8);
      const std::uint64_t high = word & highs;
      if (high == 0) {
        at += 8;
        continue;
      }
      // The masked word's trailing zero count, divided by 8, is the index of its first byte with
      // the high bit set: a high bit at bit 23 moves at forward by 2.
      at += static_cast<std::size_t>(std::countr_zero(high)) / 8;
    }
    if (p[at] < 0x80) {
      ++at;
      continue;
    }
    const std::size_t width = utf8_width(p, at, size);
    if (width == 0) return fault_at(p, at, size);
    at += width;
  }
  return std::nullopt;
}

}  // namespace common
