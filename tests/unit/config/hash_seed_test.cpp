/*
 * Checks the keyed hashing that PathMap and similar maps use. sip_hash is checked against fixed
 * outputs for given prefixes, and new_hash_seed must give a new key pair on each call and on
 * another thread. SeededHash must depend only on its key and the value, with paths that compare
 * equal hashing alike. The last test shows that two maps with differently drawn seeds still
 * compare equal when they hold the same entries.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <orrel/config.hpp>
#include <orrel/hash_seed.hpp>
#include <set>
#include <thread>
#include <vector>

namespace orrel {
namespace {

TEST(SipHash, KnownAnswers) {
  // The reference vectors: key 00..0f, messages 00, 01, ... of each length.
  const HashSeed key{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};
  // The message holds bytes 0 to 14. Each case hashes the prefix of its length, so length 0 hashes
  // an empty span.
  std::vector<std::uint8_t> message(15);
  std::iota(message.begin(), message.end(), std::uint8_t{0});
  const std::pair<std::size_t, std::uint64_t> vectors[] = {
      {0, 0x726fdb47dd0e0e31ULL},
      {1, 0x74f839c593dc67fdULL},
      {15, 0xa129ca6149be45e5ULL},
  };
  for (const auto& [length, expected] : vectors) {
    EXPECT_EQ(sip_hash(key, std::span(message).first(length)), expected) << length;
  }
}

// set::insert returns false in .second for a pair already seen, so any repeat among the 100 draws
// fails.
TEST(HashSeed, EveryCallGivesFreshKeys) {
  const HashSeed first = new_hash_seed();
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen{{first.k0, first.k1}};
  for (int i = 0; i < 100; ++i) {
    const HashSeed seed = new_hash_seed();
    EXPECT_TRUE(seen.insert({seed.k0, seed.k1}).second);
  }
  // Another thread draws a key pair of its own.
  HashSeed other{};
  // join() finishes before other is read, so the write made on the thread is complete and visible.
  std::thread([&other] { other = new_hash_seed(); }).join();
  EXPECT_NE(other.k1, first.k1);
}

TEST(SeededHash, KeysDecideTheHash) {
  const SeededHash a(HashSeed{1, 2});
  const SeededHash b(HashSeed{1, 3});
  EXPECT_EQ(a("lumra"), SeededHash(HashSeed{1, 2})("lumra"));
  EXPECT_NE(a("lumra"), b("lumra"));
  EXPECT_EQ(a(std::string("lumra")), a(std::string_view("lumra")));
}

TEST(SeededHash, PathsThatCompareEqualHashAlike) {
  const SeededHash hash(HashSeed{7, 9});
  const std::pair<const char*, const char*> same[] = {
      {"usr/share/lumra", "usr//share/lumra"},
      {"/etc/x", "/etc/x"},
  };
  for (const auto& [a, b] : same) {
    ASSERT_EQ(std::filesystem::path(a), std::filesystem::path(b));
    // Paths that compare equal element by element must hash alike even when their text differs, as
    // with the doubled separator.
    EXPECT_EQ(hash(std::filesystem::path(a)), hash(std::filesystem::path(b))) << a;
  }
  // Element boundaries count: "ab/c" is not "a/bc".
  EXPECT_NE(hash(std::filesystem::path("ab/c")), hash(std::filesystem::path("a/bc")));
}

TEST(SeededHash, MapsWork) {
  PathMap files;
  files.emplace("usr/share/lumra/a", "a");
  // Equality of the key decides here, not its text, which is why the size ends at 2.
  files.emplace("usr//share/lumra/a", "b");  // the same path: not added
  files.emplace("usr/share/lumra/b", "b");
  EXPECT_EQ(files.size(), 2u);
  EXPECT_EQ(files.at("usr/share/lumra/a"), "a");

  PluginSettings plugins;
  plugins.emplace("shell", nlohmann::json{{"enabled", true}});
  EXPECT_EQ(plugins.at("shell")["enabled"], true);

  // Equal entries under other keys: equal maps.
  PathMap other;
  other.emplace("usr/share/lumra/b", "b");
  other.emplace("usr/share/lumra/a", "a");
  // The two maps drew different seeds, so their buckets differ, yet == compares only the entries.
  EXPECT_NE(other.hash_function().seed(), files.hash_function().seed());
  EXPECT_TRUE(other == files);
}

}  // namespace
}  // namespace orrel
