#pragma once

#include <cstdint>
#include <expected>
#include <http/error.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace http::detail {

struct Url {
  bool https = false;
  std::string host;
  // Present only when the URL names a port as a number.
  std::optional<std::uint16_t> port;
  // Path and query as written, "/" when empty.
  std::string target;
  // Present when the URL has a "#", even with nothing after it.
  std::optional<std::string> fragment;
  bool operator==(const Url&) const = default;
};

// Absent when the text begins with neither "http://" nor "https://".
std::optional<Url> split_url(std::string_view text);

std::string url_text(const Url& url);

std::uint16_t connect_port(const Url& url);

// The request target as written on the request line: control characters percent-encoded.
std::string encode_target(std::string_view target);

// The URL a redirect's location leads to, from the URL that answered with it.
std::expected<Url, Failure> redirect_url(const Url& current, std::string_view location);

}  // namespace http::detail
