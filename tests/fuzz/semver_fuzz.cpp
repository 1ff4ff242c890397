// The version parser: a version it accepts writes out as the very text it
// read, and precedence is a consistent order. Up to three versions per
// input, one a line.

#include <orrel/semver.hpp>
#include <vector>

#include "fuzz_check.hpp"

namespace {

// Names a comparison result for failure messages; weak_ordering has only these three outcomes, so
// the last return means equivalent.
std::string name(std::weak_ordering order) {
  if (order < 0) return "less";
  if (order > 0) return "greater";
  return "equivalent";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest = fuzz::text_of(data, size);
  std::vector<orrel::Version> versions;
  // At most three lines are read, so the checks below look at no more than 27 triples; each
  // refused line must still come with a message.
  for (int line = 0; line < 3; ++line) {
    const auto [text, after] = fuzz::first_line(rest);
    rest = after;
    const auto version = orrel::parse_version(text);
    if (!version) {
      fuzz::check(!version.error().text.empty(), "a refusal without a message");
      (void)version.error().debug();
    } else {
      // An accepted text must print back unchanged, e.g. "1.2.3-rc.1" as exactly "1.2.3-rc.1", and
      // that output must parse to an equal version.
      fuzz::check(orrel::to_string(*version) == text,
                  "\"" + std::string(text) + "\" writes out as " + orrel::to_string(*version));
      const auto again = orrel::parse_version(orrel::to_string(*version));
      fuzz::check(again && *again == *version, "written version reads back different");
      fuzz::check((*version <=> *version) == 0, "a version not equivalent to itself");
      versions.push_back(*version);
    }
    if (rest.empty()) break;
  }
  for (const auto& a : versions) {
    for (const auto& b : versions) {
      const auto ab = a <=> b;
      const auto ba = b <=> a;
      // If a is less than b then b must be greater than a, and equivalence must hold in both
      // directions.
      fuzz::check(ab == 0 ? ba == 0 : (ab < 0) == (ba > 0),
                  to_string(a) + " vs " + to_string(b) + ": " + name(ab) + " both ways round");
      if (a == b) fuzz::check(ab == 0, "equal versions of different precedence");
      for (const auto& c : versions) {
        // Every triple is tried, repeats such as a, a, b included.
        if (ab <= 0 && (b <=> c) <= 0) {
          fuzz::check((a <=> c) <= 0, "precedence not transitive: " + to_string(a) + " " +
                                          to_string(b) + " " + to_string(c));
        }
      }
    }
  }
  return 0;
}
