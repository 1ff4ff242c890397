#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orrel {

// The two 64-bit keys of a keyed hash.
struct HashSeed {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;

  friend bool operator==(const HashSeed&, const HashSeed&) = default;
};

// A fresh seed from the calling thread's own key pair: the pair is drawn from
// the system's random generator once per thread, and each call steps k0, so
// every map gets keys of its own and no run repeats another's.
HashSeed new_hash_seed();

// SipHash-2-4 of the bytes under the seed.
std::uint64_t sip_hash(HashSeed seed, std::span<const std::uint8_t> bytes) noexcept;

// The hasher of the configuration's maps. A default-made one takes a fresh
// seed, so every map made the ordinary way is keyed apart.
//
// Hashing never throws. That also keeps the standard library from caching
// hash codes in the nodes, which would make two maps with equal entries but
// different seeds compare unequal: it looks a node up in the other map by the
// code cached under this map's seed.
class SeededHash {
 public:
  SeededHash() : seed_(new_hash_seed()) {}
  explicit SeededHash(HashSeed seed) : seed_(seed) {}

  HashSeed seed() const { return seed_; }

  std::size_t operator()(std::string_view text) const noexcept;
  std::size_t operator()(const std::string& text) const noexcept {
    return (*this)(std::string_view(text));
  }
  std::size_t operator()(const char* text) const noexcept {
    return (*this)(std::string_view(text));
  }
  // Element by element, as paths compare: "a//b" and "a/b" hash alike.
  std::size_t operator()(const std::filesystem::path& path) const noexcept;

 private:
  HashSeed seed_;
};

// A map from destination path to source path, as the packaging records keep
// the files they add.
using PathMap = std::unordered_map<std::filesystem::path, std::filesystem::path, SeededHash>;

}  // namespace orrel
