/*
 * Sends a request over plain HTTP in hops: each hop resolves and connects a fresh socket, writes
 * the head and body, and reads the response head. A followed redirect swaps in the next URL,
 * checked against the URLs already left, and repeats the hop. Any other status has its body read
 * and returns with the final URL. Every failure, thrown ones included, becomes an HttpError.
 */
#include <algorithm>
#include <common/utf8.hpp>
#include <http/client.hpp>
#include <new>
#include <system_error>

#include "asio.hpp"
#include "connection.hpp"
#include "os_error.hpp"
#include "redirect_url.hpp"
#include "request_head.hpp"
#include "response.hpp"
#include "url.hpp"

namespace http {
namespace {

using detail::Url;

// Only these four statuses are followed; 308 and the other 3xx statuses are returned as they are.
bool is_followed(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307;
}

// Any byte at or above 0x80 means the host would need punycode.
bool has_non_ascii(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::unexpected<HttpError> fail(Failure failure) {
  return std::unexpected(HttpError{failure});
}

// The next URL for a redirect, with the history checks; the URL being left joins the history.
std::expected<Url, HttpError> follow(std::vector<Url>& history, const Url& current,
                                     const detail::ResponseHead& head) {
  const auto location = detail::find_header(head.headers, "location");
  if (!location) return fail(Failure::redirect_location_missing);
  auto next = detail::redirect_url(current, *location);
  if (!next) return fail(next.error());
  // The URL being left is counted before the check, so with max_redirects at 100 the 101st
  // redirect fails. The loop check then compares the next URL with every URL left so far.
  history.push_back(current);
  if (history.size() > max_redirects) return fail(Failure::too_many_redirections);
  if (std::find(history.begin(), history.end(), *next) != history.end()) {
    return fail(Failure::infinite_redirection_loop);
  }
  return *next;
}

}  // namespace

HttpRequest http_new_request(Method method, std::string_view url) {
  return HttpRequest{method, std::string(url), {}, std::nullopt};
}

// Matching is exact and case-sensitive, so "content-length" and "Content-Length" become two
// headers, and only the first exact match is replaced.
HttpRequest http_add_header(HttpRequest request, std::string_view name, std::string_view value) {
  auto same = std::find_if(request.headers.begin(), request.headers.end(),
                           [&](const Header& h) { return h.name == name; });
  if (same != request.headers.end()) {
    same->value = std::string(value);
  } else {
    request.headers.push_back(Header{std::string(name), std::string(value)});
  }
  return request;
}

HttpRequest http_set_body(HttpRequest request, std::string_view body) {
  request.body = std::string(body);
  // The length is in bytes: "héllo" in UTF-8 gives 6.
  return http_add_header(std::move(request), "Content-Length", std::to_string(body.size()));
}

namespace {

std::expected<HttpResponse, HttpError> exchange(HttpRequest request) {
  auto url = detail::split_url(request.url);
  if (!url) return fail(url.error());
  std::vector<Url> history;
  // Points into request.body, which no hop changes, so each redirect resends the same body.
  const std::string_view body = request.body ? std::string_view(*request.body) : std::string_view();

  for (;;) {
    // Checked on every hop, so a redirect to https or to a non-ASCII host also fails here.
    if (url->https) return fail(Failure::https_not_enabled);
    if (has_non_ascii(url->host)) return fail(Failure::punycode_missing);

    // A context per hop: calls share nothing, and the connection closes when the hop ends.
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    if (auto connected = detail::connect_to(socket, url->host, detail::connect_port(*url));
        !connected) {
      return std::unexpected(connected.error());
    }
    const std::string head = detail::request_head(request.method, *url, request.headers);
    if (auto written = detail::write_request(socket, head, body); !written) {
      return std::unexpected(written.error());
    }

    detail::ResponseReader reader(socket);
    auto response_head = detail::read_response_head(reader);
    if (!response_head) return std::unexpected(response_head.error());

    // A redirect's body is never read; the connection closes with the hop.
    if (is_followed(response_head->status)) {
      auto next = follow(history, *url, *response_head);
      if (!next) return std::unexpected(next.error());
      // The headers and the body stay, as they were.
      if (response_head->status == 303) request.method = Method::get;
      url = std::move(*next);
      continue;
    }

    auto response_body = detail::read_response_body(reader, *response_head);
    if (!response_body) return std::unexpected(response_body.error());
    return HttpResponse{response_head->status, std::move(response_head->headers),
                        std::move(*response_body), detail::url_text(*url)};
  }
}

}  // namespace

// The caller's task must always get an answer to pass on, so nothing may escape as an
// exception: asio throws for some system failures, such as no descriptor left for its reactor.
std::expected<HttpResponse, HttpError> http_send(HttpRequest request) {
  try {
    return exchange(std::move(request));
  } catch (const std::system_error& e) {
    return std::unexpected(detail::os_error(e.code()));
  } catch (const std::bad_alloc&) {
    // bad_alloc is reported as the system's out-of-memory error rather than as an internal
    // failure.
    return std::unexpected(detail::os_error(std::make_error_code(std::errc::not_enough_memory)));
  } catch (...) {
    return fail(Failure::internal);
  }
}

// The view lasts only as long as the response's body is unchanged.
std::expected<std::string_view, HttpError> http_body_text(const HttpResponse& response) {
  if (const auto fault = common::find_utf8_fault(response.body)) {
    return std::unexpected(HttpError{BodyNotUtf8{fault->valid_up_to, fault->error_len}});
  }
  return std::string_view(response.body);
}

}  // namespace http
