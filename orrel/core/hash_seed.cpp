/*
 * Supplies per-map hash keys and a keyed SipHash-2-4 for strings and filesystem paths.
 * new_hash_seed draws one key pair per thread, from the system generator or else from the clock
 * and thread id. It then hands that pair out with k0 stepped by one on each call. SipStream packs
 * bytes into 64-bit words and absorbs each full word, so SeededHash can feed a path element by
 * element without joining it.
 */
#include <chrono>
#include <optional>
#include <orrel/hash_seed.hpp>
#include <thread>

#include "os_random.hpp"

namespace orrel {
namespace {

// b must stay within 1..63, as each caller's constant does, since a shift by 64 is undefined.
std::uint64_t rotl(std::uint64_t x, int b) {
  return (x << b) | (x >> (64 - b));
}

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }

  // Two rounds per message word, the 2 in SipHash-2-4.
  void absorb(std::uint64_t m) {
    v3 ^= m;
    round();
    round();
    v0 ^= m;
  }
};

std::uint64_t load_le(const std::uint8_t* p, std::size_t n) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < n; ++i) value |= std::uint64_t{p[i]} << (8 * i);
  return value;
}

// SipHash-2-4 fed in pieces, so a path hashes without a copy of its text.
class SipStream {
 public:
  explicit SipStream(HashSeed seed)
      : s_{seed.k0 ^ 0x736f6d6570736575ULL, seed.k1 ^ 0x646f72616e646f6dULL,
           seed.k0 ^ 0x6c7967656e657261ULL, seed.k1 ^ 0x7465646279746573ULL} {}

  void write(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) {
      // Bytes fill tail_ little-endian: the byte at stream offset n lands in bits 8*(n%8) and up.
      tail_ |= std::uint64_t{byte} << (8 * (length_ % 8));
      if (++length_ % 8 == 0) {
        s_.absorb(tail_);
        tail_ = 0;
      }
    }
  }

  std::uint64_t finish() {
    // The last word holds the leftover bytes with the total length's low byte on top; 11 bytes
    // leave 3 in tail_ and put 11 in bits 56..63.
    s_.absorb(tail_ | (std::uint64_t{length_} << 56));
    s_.v2 ^= 0xff;
    // Four finalisation rounds, the 4 in SipHash-2-4.
    for (int i = 0; i < 4; ++i) s_.round();
    return s_.v0 ^ s_.v1 ^ s_.v2 ^ s_.v3;
  }

 private:
  SipState s_;
  std::uint64_t tail_ = 0;
  std::size_t length_ = 0;
};

HashSeed first_seed() {
  std::uint8_t bytes[16];
  if (detail::os_random_bytes(bytes)) {
    return HashSeed{load_le(bytes, 8), load_le(bytes + 8, 8)};
  }
  // No system generator: the maps still work, keyed by the clock and the
  // thread instead.
  const auto now =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  const auto thread = std::hash<std::thread::id>{}(std::this_thread::get_id());
  return HashSeed{now ^ 0x736f6d6570736575ULL, static_cast<std::uint64_t>(thread)};
}

}  // namespace

HashSeed new_hash_seed() {
  // Seeded once per thread; later calls only step k0, so two maps built in a row get different
  // keys.
  thread_local std::optional<HashSeed> keys;
  if (!keys) keys = first_seed();
  const HashSeed seed = *keys;
  keys->k0 += 1;
  return seed;
}

std::uint64_t sip_hash(HashSeed seed, std::span<const std::uint8_t> bytes) noexcept {
  SipStream stream(seed);
  stream.write(bytes);
  return stream.finish();
}

std::size_t SeededHash::operator()(std::string_view text) const noexcept {
  return static_cast<std::size_t>(
      sip_hash(seed_, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
}

std::size_t SeededHash::operator()(const std::filesystem::path& path) const noexcept {
  // Each element ends in a zero character, which no element holds.
  using Char = std::filesystem::path::value_type;
  static constexpr Char end{};
  SipStream stream(seed_);
  // Iterating a path yields its elements without separators, and the zero after each keeps
  // "ab","c" apart from "a","bc".
  for (const auto& element : path) {
    const auto& native = element.native();
    stream.write(
        {reinterpret_cast<const std::uint8_t*>(native.data()), native.size() * sizeof(Char)});
    stream.write({reinterpret_cast<const std::uint8_t*>(&end), sizeof end});
  }
  return static_cast<std::size_t>(stream.finish());
}

}  // namespace orrel
