#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <orrel/url.hpp>
#include <string>
#include <string_view>

namespace orrel::detail {

// A URL taken apart and normalised, ready to be written out.
struct UrlParts {
  std::string scheme;
  bool has_authority = false;
  std::string username;
  std::optional<std::string> password;
  std::string host;
  std::optional<std::uint16_t> port;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
  bool opaque_path = false;
};

std::optional<std::uint16_t> default_port(std::string_view scheme);

std::expected<UrlParts, UrlError> parse_url_parts(std::string_view text);

// The text of `reference` resolved against `base`, still to be parsed.
std::expected<std::string, UrlError> join_reference(const Url& base, std::string_view reference);

}  // namespace orrel::detail
