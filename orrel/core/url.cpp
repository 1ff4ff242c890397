/*
 * Holds a URL as one written-out string plus offsets into it; every accessor slices a view of that
 * string, so views last only as long as the Url. UrlAccess::assemble writes the parsed, normalised
 * UrlParts into the string part by part, recording each offset as that part begins. parse_url runs
 * parse_url_parts and then assemble. resolve_url joins the reference against the base as text and
 * parses the whole result again, so resolved URLs get the same normalisation as parsed ones.
 */
#include <algorithm>
#include <array>
#include <orrel/url.hpp>

#include "url_parts.hpp"

namespace orrel {

std::string url_error_text(UrlError error) {
  switch (error) {
    case UrlError::empty_host:
      return "empty host";
    case UrlError::idna_error:
      return "invalid international domain name";
    case UrlError::invalid_port:
      return "invalid port number";
    case UrlError::invalid_ipv6_address:
      return "invalid IPv6 address";
    case UrlError::invalid_domain_character:
      return "invalid domain character";
    case UrlError::relative_url_without_base:
      return "relative URL without a base";
    case UrlError::relative_url_with_opaque_base:
      return "relative URL with a base that cannot be a base";
  }
  // Reached only for a value outside the listed enumerators, such as one cast from an integer.
  return "invalid URL";
}

std::string url_error_debug_text(UrlError error) {
  switch (error) {
    case UrlError::empty_host:
      return "EmptyHost";
    case UrlError::idna_error:
      return "IdnaError";
    case UrlError::invalid_port:
      return "InvalidPort";
    case UrlError::invalid_ipv6_address:
      return "InvalidIpv6Address";
    case UrlError::invalid_domain_character:
      return "InvalidDomainCharacter";
    case UrlError::relative_url_without_base:
      return "RelativeUrlWithoutBase";
    case UrlError::relative_url_with_opaque_base:
      return "RelativeUrlWithOpaqueBase";
  }
  return "InvalidUrl";
}

std::string_view Url::scheme() const {
  return std::string_view(text_).substr(0, scheme_end_);
}

std::string_view Url::username() const {
  return std::string_view(text_).substr(username_begin_, username_end_ - username_begin_);
}

std::optional<std::string_view> Url::password() const {
  if (!has_password_) return std::nullopt;
  const std::size_t begin = username_end_ + 1;
  const std::size_t end = text_.find('@', begin);
  return std::string_view(text_).substr(begin, end - begin);
}

std::string_view Url::host() const {
  return std::string_view(text_).substr(host_begin_, host_end_ - host_begin_);
}

std::optional<std::uint16_t> Url::port_or_default() const {
  if (port_) return port_;
  return detail::default_port(scheme());
}

std::string_view Url::path() const {
  // A query or fragment offset of npos means that part is absent. The nearer of the two ends the
  // path, and with neither the path runs to the end of the text.
  const std::size_t end = std::min(query_begin_, fragment_begin_);
  return std::string_view(text_).substr(
      path_begin_, (end == std::string::npos ? text_.size() : end) - path_begin_);
}

std::optional<std::string_view> Url::query() const {
  if (query_begin_ == std::string::npos) return std::nullopt;
  const std::size_t end = fragment_begin_ == std::string::npos ? text_.size() : fragment_begin_;
  // The +1 skips the '?' itself. The query stops at the '#' if there is one.
  return std::string_view(text_).substr(query_begin_ + 1, end - query_begin_ - 1);
}

std::optional<std::string_view> Url::fragment() const {
  if (fragment_begin_ == std::string::npos) return std::nullopt;
  return std::string_view(text_).substr(fragment_begin_ + 1);
}

struct UrlAccess {
  // Offsets are taken from text.size() right before or after each part is appended, so they always
  // match the finished text.
  static Url assemble(const detail::UrlParts& parts) {
    Url url;
    std::string& text = url.text_;
    text = parts.scheme;
    url.scheme_end_ = text.size();
    text += ':';
    if (parts.has_authority) {
      text += "//";
      // Without userinfo, the username is an empty range at the start of the authority.
      url.username_begin_ = url.username_end_ = text.size();
      // A password with an empty username still writes ":p@", so the password stays readable.
      if (!parts.username.empty() || parts.password) {
        text += parts.username;
        url.username_end_ = text.size();
        if (parts.password) {
          text += ':';
          text += *parts.password;
        }
        text += '@';
      }
      url.host_begin_ = text.size();
      text += parts.host;
      url.host_end_ = text.size();
      // The port is written after host_end_ is taken, so host() never includes ":port".
      if (parts.port) {
        text += ':';
        text += std::to_string(*parts.port);
      }
    } else {
      // Without an authority, username and host are empty ranges where the path begins.
      url.username_begin_ = url.username_end_ = url.host_begin_ = url.host_end_ = text.size();
      // "x:" + "//h" would read back as host "h"; "/." keeps it a path.
      if (parts.path.starts_with("//")) text += "/.";
    }
    url.path_begin_ = text.size();
    text += parts.path;
    if (parts.query) {
      url.query_begin_ = text.size();
      text += '?';
      text += *parts.query;
    }
    if (parts.fragment) {
      url.fragment_begin_ = text.size();
      text += '#';
      text += *parts.fragment;
    }
    // The port is kept as a number; the text copy is only for as_string.
    url.port_ = parts.port;
    url.has_authority_ = parts.has_authority;
    url.has_password_ = parts.password.has_value();
    url.opaque_path_ = parts.opaque_path;
    return url;
  }
};

std::expected<Url, UrlError> parse_url(std::string_view text) {
  auto parts = detail::parse_url_parts(text);
  if (!parts) return std::unexpected(parts.error());
  return UrlAccess::assemble(*parts);
}

std::expected<Url, UrlError> resolve_url(const Url& base, std::string_view reference) {
  auto joined = detail::join_reference(base, reference);
  if (!joined) return std::unexpected(joined.error());
  // Errors come either from joining or from parsing the joined text.
  return parse_url(*joined);
}

}  // namespace orrel
