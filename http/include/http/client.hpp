#pragma once

// A blocking HTTP/1.1 client for plain HTTP: one new connection per request and per
// redirect hop, the whole response read into memory. Every call is independent and may run
// on any thread at the same time as others.

#include <expected>
#include <http/error.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace http {

enum class Method { get, post };

struct Header {
  std::string name;
  std::string value;
  bool operator==(const Header&) const = default;
};

struct HttpRequest {
  Method method = Method::get;
  std::string url;
  // Sent after the Host line, in this order.
  std::vector<Header> headers;
  std::optional<std::string> body;
};

struct HttpResponse {
  int status = 0;
  // In the order received, names as the server wrote them, values trimmed of blanks.
  std::vector<Header> headers;
  std::string body;
  // The URL that gave this response, after any redirects.
  std::string url;
};

// Up to this many redirects are followed; one more fails.
inline constexpr std::size_t max_redirects = 100;

// The response's heads (any interim ones and the final one together) may take up to this many
// bytes and header lines; past either the exchange fails instead of holding ever more.
inline constexpr std::size_t max_head_bytes = 8 * 1024 * 1024;
inline constexpr std::size_t max_head_lines = 250'000;

HttpRequest http_new_request(Method method, std::string_view url);

// A header whose name has exactly the same bytes is replaced where it stands.
HttpRequest http_add_header(HttpRequest request, std::string_view name, std::string_view value);

// Also sets "Content-Length" to the body's length.
HttpRequest http_set_body(HttpRequest request, std::string_view body);

std::expected<HttpResponse, HttpError> http_send(HttpRequest request);

// A view into response.body.
std::expected<std::string_view, HttpError> http_body_text(const HttpResponse& response);

std::string http_error_text(const HttpError& error);

}  // namespace http
