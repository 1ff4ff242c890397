// The client's URL rules: http:// or https://, split as written. The shell's URL parser
// (orrel/core/url_parse.cpp) follows other rules, for other purposes; the two stay apart.

#include "url.hpp"

#include <charconv>

namespace http::detail {
namespace {

constexpr std::string_view http_prefix = "http://";
constexpr std::string_view https_prefix = "https://";

// Empty means the scheme's default. Anything else that is not a port number is refused rather
// than read as the default, which would send the request somewhere the URL never named.
std::expected<std::optional<std::uint16_t>, Failure> parse_port(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::unexpected(Failure::invalid_port);
  }
  std::uint16_t port = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (ec != std::errc{} || end != text.data() + text.size()) {
    return std::unexpected(Failure::invalid_port);
  }
  return port;
}

}  // namespace

std::expected<Url, Failure> split_url(std::string_view text) {
  Url url;
  if (text.starts_with(http_prefix)) {
    text.remove_prefix(http_prefix.size());
  } else if (text.starts_with(https_prefix)) {
    url.https = true;
    text.remove_prefix(https_prefix.size());
  } else {
    return std::unexpected(Failure::invalid_protocol);
  }

  if (auto hash = text.find('#'); hash != std::string_view::npos) {
    url.fragment = std::string(text.substr(hash + 1));
    text = text.substr(0, hash);
  }

  auto host_end = text.find_first_of(":/?");
  url.host = std::string(text.substr(0, host_end));
  if (host_end == std::string_view::npos) {
    text = {};
  } else {
    text.remove_prefix(host_end);
  }
  if (text.starts_with(':')) {
    auto port_end = text.find_first_of("/?");
    auto port =
        parse_port(text.substr(1, port_end == std::string_view::npos ? port_end : port_end - 1));
    if (!port) return std::unexpected(port.error());
    url.port = *port;
    text = port_end == std::string_view::npos ? std::string_view{} : text.substr(port_end);
  }
  url.target = text.empty() ? std::string("/") : std::string(text);
  return url;
}

std::string url_text(const Url& url) {
  std::string text(url.https ? https_prefix : http_prefix);
  text += url.host;
  if (url.port) {
    text += ':';
    text += std::to_string(*url.port);
  }
  text += url.target;
  if (url.fragment) {
    text += '#';
    text += *url.fragment;
  }
  return text;
}

std::uint16_t connect_port(const Url& url) {
  return url.port.value_or(url.https ? 443 : 80);
}

std::string encode_target(std::string_view target) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(target.size());
  for (char c : target) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace http::detail
