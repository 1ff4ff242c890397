#pragma once

#include <cstdint>
#include <expected>
#include <http/error.hpp>
#include <string>
#include <string_view>

#include "asio.hpp"

namespace http::detail {

// Resolves `host` and tries each address in the resolver's order; the last failure is the one
// reported.
std::expected<void, HttpError> connect_to(asio::ip::tcp::socket& socket, const std::string& host,
                                          std::uint16_t port);

// Writes head and body as one sequence, without copying the body.
std::expected<void, HttpError> write_request(asio::ip::tcp::socket& socket, std::string_view head,
                                             std::string_view body);

}  // namespace http::detail
