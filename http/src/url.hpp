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

// InvalidProtocol when the text begins with neither "http://" nor "https://"; InvalidPort when
// a port is written but is not a number from 0 to 65535 (an empty port means the default).
std::expected<Url, Failure> split_url(std::string_view text);

std::string url_text(const Url& url);

std::uint16_t connect_port(const Url& url);

// The request target as written on the request line: control characters percent-encoded.
std::string encode_target(std::string_view target);

}  // namespace http::detail
