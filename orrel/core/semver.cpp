/*
 * Parses, orders and prints semantic versions of the form MAJOR.MINOR.PATCH[-pre][+build]. Parser
 * walks the text with one position: three dot-separated numbers, then optional identifiers after
 * '-' and after '+'. Parsing stops at the first problem, which becomes a VersionError whose
 * message names the part and, for a bad character, quotes it. Pre-release identifiers are tagged
 * numeric or alphanumeric while parsing so the ordering can use the tag. Build metadata is kept
 * and printed but never compared.
 */
#include <algorithm>
#include <common/utf8.hpp>
#include <orrel/semver.hpp>

namespace orrel {
namespace {

// Which field is being read; it only chooses the wording of error messages.
enum class Part { major, minor, patch, pre, build };

std::string part_name(Part part) {
  switch (part) {
    case Part::major:
      return "major version number";
    case Part::minor:
      return "minor version number";
    case Part::patch:
      return "patch version number";
    case Part::pre:
      return "pre-release identifier";
    case Part::build:
      return "build metadata";
  }
  // Reached only for a value outside the listed enumerators.
  return {};
}

std::string hex_byte(unsigned char byte) {
  constexpr char digits[] = "0123456789abcdef";
  // Two lowercase hex digits, e.g. 0x7F gives "7f".
  return {digits[byte >> 4], digits[byte & 0xF]};
}

// The offending character as it should read in a message: quoted, with
// control and stray bytes spelled out so the message stays one clean line.
std::string quoted_character(std::string_view text, std::size_t pos) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte >= 0x20 && byte < 0x7F) return std::string("'") + static_cast<char>(byte) + "'";
  if (byte < 0x80) return "'\\u{" + hex_byte(byte) + "}'";
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  // A nonzero width from utf8_width is quoted as one whole character of that many bytes; a lone
  // byte such as 0xFF falls through to '\xff'.
  if (const std::size_t length = common::utf8_width(bytes, pos, text.size()); length != 0) {
    return "'" + std::string(text.substr(pos, length)) + "'";
  }
  return "'\\x" + hex_byte(byte) + "'";
}

// The text and position are read only by the two unexpected-character kinds.
VersionError make_error(VersionErrorKind kind, Part part, std::string_view text = {},
                        std::size_t pos = 0) {
  const std::string name = part_name(part);
  switch (kind) {
    case VersionErrorKind::empty:
      return {kind, "empty string, expected a semantic version"};
    case VersionErrorKind::unexpected_end:
      return {kind, "unexpected end of input while parsing " + name};
    case VersionErrorKind::leading_zero:
      return {kind, "invalid leading zero in " + name};
    case VersionErrorKind::overflow:
      // The bound quoted is UINT64_MAX, the limit number() enforces.
      return {kind, "value of " + name + " exceeds 18446744073709551615"};
    case VersionErrorKind::unexpected_character:
      return {kind,
              "unexpected character " + quoted_character(text, pos) + " while parsing " + name};
    case VersionErrorKind::unexpected_character_after:
      return {kind, "unexpected character " + quoted_character(text, pos) + " after " + name};
    case VersionErrorKind::empty_segment:
      return {kind, "empty identifier segment in " + name};
  }
  return {kind, {}};
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_identifier_character(char c) {
  // Only ASCII letters, digits and '-' are allowed, so '_' or any non-ASCII byte ends an
  // identifier.
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::expected<Version, VersionError> version() {
    // Empty input gets its own kind rather than an unexpected end while parsing major.
    if (text_.empty()) return std::unexpected(make_error(VersionErrorKind::empty, Part::major));
    Version result;
    auto major = number(Part::major);
    if (!major) return std::unexpected(major.error());
    // "1" fails as an unexpected end while parsing minor; "1x" fails with 'x' after the major
    // version number.
    if (auto dot = separator(Part::major, Part::minor); !dot) return std::unexpected(dot.error());
    auto minor = number(Part::minor);
    if (!minor) return std::unexpected(minor.error());
    if (auto dot = separator(Part::minor, Part::patch); !dot) return std::unexpected(dot.error());
    auto patch = number(Part::patch);
    if (!patch) return std::unexpected(patch.error());
    result.major = *major;
    result.minor = *minor;
    result.patch = *patch;

    // "1.2.3" returns here with no pre-release or build identifiers.
    if (at_end()) return result;
    if (peek() == '-') {
      ++pos_;
      auto pre = identifiers(Part::pre);
      if (!pre) return std::unexpected(pre.error());
      for (std::string& identifier : *pre) {
        const bool numeric = std::all_of(identifier.begin(), identifier.end(), is_digit);
        // "01" is rejected while "0" and "0a" are allowed; identifiers() never yields an empty
        // one, so `numeric` means at least one digit.
        if (numeric && identifier.size() > 1 && identifier.front() == '0') {
          return std::unexpected(make_error(VersionErrorKind::leading_zero, Part::pre));
        }
        result.pre.push_back({numeric ? PreRelease::Kind::numeric : PreRelease::Kind::alphanumeric,
                              std::move(identifier)});
      }
    } else if (peek() != '+') {
      return std::unexpected(
          make_error(VersionErrorKind::unexpected_character_after, Part::patch, text_, pos_));
    }
    // If not at the end here, the current character is '+': either it was seen directly, or it
    // stopped identifiers() for the pre-release.
    if (at_end()) return result;
    // Only '+' can stop the pre-release identifiers short of the end.
    ++pos_;
    auto build = identifiers(Part::build);
    if (!build) return std::unexpected(build.error());
    result.build = std::move(*build);
    return result;
  }

 private:
  bool at_end() const { return pos_ == text_.size(); }
  char peek() const { return text_[pos_]; }

  std::expected<std::uint64_t, VersionError> number(Part part) {
    if (at_end()) return std::unexpected(make_error(VersionErrorKind::unexpected_end, part));
    if (!is_digit(peek())) {
      return std::unexpected(make_error(VersionErrorKind::unexpected_character, part, text_, pos_));
    }
    // A '0' followed by another digit is a leading zero: "1.02.3" fails, while "1.0.3" passes.
    if (peek() == '0' && pos_ + 1 < text_.size() && is_digit(text_[pos_ + 1])) {
      return std::unexpected(make_error(VersionErrorKind::leading_zero, part));
    }
    std::uint64_t value = 0;
    constexpr std::uint64_t max = UINT64_MAX;
    while (!at_end() && is_digit(peek())) {
      const auto digit = static_cast<std::uint64_t>(peek() - '0');
      // value*10+digit stays within max exactly when value <= (max-digit)/10. At value
      // 1844674407370955161, digit 5 gives exactly max, while digit 6 makes the bound
      // 1844674407370955160 and reports overflow.
      if (value > (max - digit) / 10) {
        return std::unexpected(make_error(VersionErrorKind::overflow, part));
      }
      value = value * 10 + digit;
      ++pos_;
    }
    return value;
  }

  std::expected<void, VersionError> separator(Part after, Part next) {
    // Running out after a number means the next part is missing, so the error names that part.
    if (at_end()) return std::unexpected(make_error(VersionErrorKind::unexpected_end, next));
    if (peek() != '.') {
      return std::unexpected(
          make_error(VersionErrorKind::unexpected_character_after, after, text_, pos_));
    }
    ++pos_;
    return {};
  }

  // Dot-separated identifiers up to the end, or for pre-release up to '+'.
  std::expected<std::vector<std::string>, VersionError> identifiers(Part part) {
    std::vector<std::string> result;
    while (true) {
      const std::size_t start = pos_;
      while (!at_end() && is_identifier_character(peek())) ++pos_;
      if (pos_ == start) {
        // An empty segment before a disallowed character reports that character, e.g. "1.2.3-!".
        // Before the end, a '.', or a pre-release '+', it is an empty segment: "1.2.3-",
        // "1.2.3-a..b", "1.2.3-+b".
        if (!at_end() && peek() != '.' && !(part == Part::pre && peek() == '+')) {
          return std::unexpected(
              make_error(VersionErrorKind::unexpected_character, part, text_, pos_));
        }
        return std::unexpected(make_error(VersionErrorKind::empty_segment, part));
      }
      result.emplace_back(text_.substr(start, pos_ - start));
      if (at_end() || peek() != '.') break;
      ++pos_;
    }
    // '+' ends only the pre-release, so "1.2.3+a+b" fails on the second '+' in the build metadata.
    if (!at_end() && !(part == Part::pre && peek() == '+')) {
      return std::unexpected(make_error(VersionErrorKind::unexpected_character, part, text_, pos_));
    }
    return result;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::strong_ordering operator<=>(const PreRelease& a, const PreRelease& b) {
  if (a.kind != b.kind) {
    // A numeric identifier ranks below any alphanumeric one: "1" < "alpha".
    return a.kind == PreRelease::Kind::numeric ? std::strong_ordering::less
                                               : std::strong_ordering::greater;
  }
  // Numeric text has no leading zeros, so the longer one is the larger value.
  if (a.kind == PreRelease::Kind::numeric && a.text.size() != b.text.size()) {
    // "10" against "9" is decided by length, 2 > 1, with no conversion to a number.
    return a.text.size() <=> b.text.size();
  }
  // Otherwise the bytes decide, so uppercase sorts before lowercase: "Beta" < "alpha".
  return a.text.compare(b.text) <=> 0;
}

// The ordering is weak because build metadata is ignored: "1.0.0+a" and "1.0.0+b" are equivalent
// yet not equal.
std::weak_ordering operator<=>(const Version& a, const Version& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // A release ranks above every pre-release of the same version.
  if (a.pre.empty() != b.pre.empty()) {
    // "1.0.0" ranks above "1.0.0-rc.1".
    return a.pre.empty() ? std::weak_ordering::greater : std::weak_ordering::less;
  }
  // Identifiers are compared in turn, and a list that is a prefix of the other ranks lower:
  // "alpha" < "alpha.1".
  return std::lexicographical_compare_three_way(a.pre.begin(), a.pre.end(), b.pre.begin(),
                                                b.pre.end());
}

// Renders the message as a quoted debug string. Quotes, backslashes and control bytes are escaped,
// and bytes from 0x80 up pass through unchanged.
std::string VersionError::debug() const {
  std::string quoted = "Error(\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\r') {
      quoted += "\\r";
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      quoted += "\\u{" + hex_byte(byte) + "}";
    } else {
      quoted += c;
    }
  }
  return quoted + "\")";
}

std::expected<Version, VersionError> parse_version(std::string_view text) {
  // Each call uses a fresh Parser, so no position carries over between calls.
  return Parser(text).version();
}

// Numbers are printed in decimal, pre-release identifiers follow '-' and build identifiers follow
// '+', each list joined with dots: "1.0.0-rc.1+b5".
std::string to_string(const Version& version) {
  std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                     std::to_string(version.patch);
  for (std::size_t i = 0; i < version.pre.size(); ++i) {
    text += (i == 0 ? "-" : ".") + version.pre[i].text;
  }
  for (std::size_t i = 0; i < version.build.size(); ++i) {
    text += (i == 0 ? "+" : ".") + version.build[i];
  }
  return text;
}

}  // namespace orrel
