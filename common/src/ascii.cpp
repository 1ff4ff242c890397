/*
 * Folds text one byte at a time through ascii_lower, either to compare two strings or to return a
 * lowered copy.
 */
#include <algorithm>
#include <common/ascii.hpp>

namespace common {

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // Unequal lengths give false; two empty views are equal.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

std::string ascii_lowered(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = ascii_lower(c);
  return lower;
}

}  // namespace common
