#pragma once

#include <expected>
#include <http/error.hpp>
#include <string_view>

#include "url.hpp"

namespace http::detail {

// The URL a redirect's location leads to, from the URL that answered with it. A location with a
// scheme is taken whole; any other is resolved against `current` as RFC 3986 section 5 does.
// A location without a fragment keeps the one of `current`.
std::expected<Url, Failure> redirect_url(const Url& current, std::string_view location);

}  // namespace http::detail
