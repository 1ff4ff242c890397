#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace orrel {

enum class UrlError {
  empty_host,
  idna_error,
  invalid_port,
  invalid_ipv6_address,
  invalid_domain_character,
  relative_url_without_base,
  relative_url_with_opaque_base,
};

// A sentence for users ("invalid port number").
std::string url_error_text(UrlError error);
// The kind's name ("InvalidPort"), for panic reports.
std::string url_error_debug_text(UrlError error);

// An absolute URL. Scheme and host are kept in lower case, a scheme's
// default port is dropped and http(s), ws(s), ftp and file URLs always have
// a path; otherwise the text is kept as written, so a normal address
// serialises back unchanged ("http://localhost:8080/").
class Url {
 public:
  const std::string& as_string() const { return text_; }

  std::string_view scheme() const;
  std::string_view username() const;
  std::optional<std::string_view> password() const;
  // Empty when the URL has no authority.
  std::string_view host() const;
  bool has_authority() const { return has_authority_; }
  std::optional<std::uint16_t> port() const { return port_; }
  std::optional<std::uint16_t> port_or_default() const;
  std::string_view path() const;
  std::optional<std::string_view> query() const;
  std::optional<std::string_view> fragment() const;
  // A path that is not hierarchical ("mailto:x"); nothing resolves against it.
  bool has_opaque_path() const { return opaque_path_; }

  friend bool operator==(const Url& a, const Url& b) { return a.text_ == b.text_; }

 private:
  friend struct UrlAccess;

  std::string text_;
  std::size_t scheme_end_ = 0;  // text_[scheme_end_] == ':'
  std::size_t username_begin_ = 0, username_end_ = 0;
  std::size_t host_begin_ = 0, host_end_ = 0;
  std::size_t path_begin_ = 0;
  std::size_t query_begin_ = std::string::npos;     // at '?'
  std::size_t fragment_begin_ = std::string::npos;  // at '#'
  std::optional<std::uint16_t> port_;
  bool has_authority_ = false;
  bool has_password_ = false;
  bool opaque_path_ = false;
};

std::expected<Url, UrlError> parse_url(std::string_view text);

// Resolves a reference (absolute, or relative as in an HTML link) against a
// base address.
std::expected<Url, UrlError> resolve_url(const Url& base, std::string_view reference);

}  // namespace orrel
