#include "connection.hpp"

#include <algorithm>
#include <array>
#include <cerrno>

#include "os_error.hpp"

namespace http::detail {
namespace {

// glibc's lookup answers "not found" when it could not open its files for want of descriptors
// or memory, and leaves the real cause in errno.
asio::error_code lookup_failure(const asio::error_code& ec, int error_number) {
  const bool out_of_resources =
      error_number == EMFILE || error_number == ENFILE || error_number == ENOMEM;
  if (ec.category() == asio::error::get_netdb_category() && out_of_resources) {
    return asio::error_code(error_number, asio::error::get_system_category());
  }
  return ec;
}

}  // namespace

std::expected<void, HttpError> connect_to(asio::ip::tcp::socket& socket, const std::string& host,
                                          std::uint16_t port) {
  asio::error_code ec;
  asio::ip::tcp::resolver resolver(socket.get_executor());
  errno = 0;
  auto results =
      resolver.resolve(host, std::to_string(port), asio::ip::resolver_base::numeric_service, ec);
  if (ec) return std::unexpected(os_error(lookup_failure(ec, errno)));
  if (results.empty()) return std::unexpected(HttpError{Failure::address_not_found});

  asio::error_code last;
  for (const auto& entry : results) {
    asio::error_code ignored;
    socket.close(ignored);
    socket.open(entry.endpoint().protocol(), last);
    if (last) continue;
    socket.connect(entry.endpoint(), last);
    if (!last) {
      // The request goes out in one write and nothing follows it, so holding back its tail
      // for an acknowledgement (Nagle) only adds a delayed-ACK wait.
      socket.set_option(asio::ip::tcp::no_delay(true), ignored);
      return {};
    }
  }
  return std::unexpected(os_error(last));
}

std::expected<void, HttpError> write_request(asio::ip::tcp::socket& socket, std::string_view head,
                                             std::string_view body) {
  const std::size_t total = head.size() + body.size();
  std::size_t sent = 0;
  while (sent < total) {
    const std::size_t into_body = sent > head.size() ? sent - head.size() : 0;
    const std::array<asio::const_buffer, 2> pieces{
        asio::buffer(head) + std::min(sent, head.size()),
        asio::buffer(body) + into_body,
    };
    asio::error_code ec;
    const std::size_t n = socket.write_some(pieces, ec);
    if (ec) return std::unexpected(os_error(ec));
    if (n == 0) return std::unexpected(HttpError{Failure::write_zero});
    sent += n;
  }
  return {};
}

}  // namespace http::detail
