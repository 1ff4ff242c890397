#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace orrel {

// A pre-release identifier. Numeric ones keep their digits as text so that
// any length parses; precedence compares them by value all the same.
struct PreRelease {
  enum class Kind { numeric, alphanumeric };
  Kind kind;
  std::string text;

  friend bool operator==(const PreRelease&, const PreRelease&) = default;
  friend std::strong_ordering operator<=>(const PreRelease& a, const PreRelease& b);
};

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<PreRelease> pre;
  std::vector<std::string> build;

  // Equality looks at every part, build metadata included.
  friend bool operator==(const Version&, const Version&) = default;
  // Precedence ignores build metadata, so 1.0.0+a and 1.0.0+b are equivalent
  // but not equal.
  friend std::weak_ordering operator<=>(const Version& a, const Version& b);
};

enum class VersionErrorKind {
  empty,
  unexpected_end,
  leading_zero,
  overflow,
  unexpected_character,
  unexpected_character_after,
  empty_segment,
};

struct VersionError {
  VersionErrorKind kind;
  std::string text;

  // The message as a quoted literal inside Error(...), for panic reports.
  std::string debug() const;
};

std::expected<Version, VersionError> parse_version(std::string_view text);

std::string to_string(const Version& version);

}  // namespace orrel
