#pragma once

// The URL parser's round trip: a parsed URL's text parses back to the same
// URL, part for part, and writes out as the same text.

#include <optional>
#include <orrel/url.hpp>
#include <string>
#include <string_view>

namespace test_support {

// What differs on the way back, or nothing when the round trip holds (or
// the text is no URL at all).
inline std::optional<std::string> url_round_trip_fault(std::string_view text) {
  const auto first = orrel::parse_url(text);
  if (!first) return std::nullopt;
  const std::string& written = first->as_string();
  const auto second = orrel::parse_url(written);
  if (!second) {
    return "\"" + written + "\" does not parse: " + orrel::url_error_debug_text(second.error());
  }
  const auto part = [&](std::string_view name, const auto& a,
                        const auto& b) -> std::optional<std::string> {
    if (a == b) return std::nullopt;
    return "\"" + written + "\" reads back with another " + std::string(name);
  };
  const orrel::Url& a = *first;
  const orrel::Url& b = *second;
  for (auto fault : {
           part("text", a.as_string(), b.as_string()),
           part("scheme", a.scheme(), b.scheme()),
           part("authority", a.has_authority(), b.has_authority()),
           part("username", a.username(), b.username()),
           part("password", a.password(), b.password()),
           part("host", a.host(), b.host()),
           part("port", a.port(), b.port()),
           part("path", a.path(), b.path()),
           part("query", a.query(), b.query()),
           part("fragment", a.fragment(), b.fragment()),
           part("kind of path", a.has_opaque_path(), b.has_opaque_path()),
       }) {
    if (fault) return fault;
  }
  return std::nullopt;
}

}  // namespace test_support
