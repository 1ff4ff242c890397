/*
 * A loopback server on a port the system picks, served by one thread that takes one connection at
 * a time. Each connection is read up to its head and Content-Length body, answered with a cached
 * response whose size comes from the request path, then shut down on the send side and drained.
 * The destructor sets stopping_ and then connects once to wake the blocked accept, so run can
 * return and the thread can be joined.
 */
#include "loopback_server.hpp"

#include <array>
#include <asio/buffer.hpp>
#include <asio/write.hpp>
#include <charconv>
#include <map>

namespace http_bench {
namespace {

using asio::ip::tcp;

// Gives 0 when the key is absent or no digits follow it, since from_chars leaves value untouched
// on failure.
std::size_t number_after(const std::string& text, std::string_view key) {
  const auto at = text.find(key);
  if (at == std::string::npos) return 0;
  std::size_t value = 0;
  const char* begin = text.data() + at + key.size();
  std::from_chars(begin, text.data() + text.size(), value);
  return value;
}

// Built once per size and kept for later calls: a size of 100 gives the head plus 100 'x' bytes.
const std::string& response_for(std::size_t size) {
  static std::map<std::size_t, std::string> responses;
  auto& response = responses[size];
  if (response.empty()) {
    response = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(size) + "\r\n\r\n" + std::string(size, 'x');
  }
  return response;
}

void serve(tcp::socket& socket) {
  std::array<char, 64 * 1024> buffer;
  std::string request;
  std::size_t wanted = std::string::npos;
  asio::error_code ec;
  // Until the head's end is seen, wanted stays npos and reading goes on; a head ending at offset
  // 80 with "Content-Length: 100" then gives wanted = 80 + 4 + 100 = 184.
  while (request.size() < wanted) {
    const std::size_t n = socket.read_some(asio::buffer(buffer), ec);
    if (ec) return;
    request.append(buffer.data(), n);
    if (wanted == std::string::npos) {
      const auto end = request.find("\r\n\r\n");
      if (end != std::string::npos) wanted = end + 4 + number_after(request, "Content-Length: ");
    }
  }
  socket.set_option(tcp::no_delay(true), ec);
  // " /" first matches in the request line, so "GET /100 HTTP/1.1" answers 100 bytes.
  asio::write(socket, asio::buffer(response_for(number_after(request, " /"))), ec);
  // Closing first leaves the TIME_WAIT here, not on the client's ephemeral ports.
  socket.shutdown(tcp::socket::shutdown_send, ec);
  while (!ec) socket.read_some(asio::buffer(buffer), ec);
}

}  // namespace

LoopbackServer::LoopbackServer()
    : acceptor_(io_, tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0)) {
  thread_ = std::thread([this] { run(); });
}

LoopbackServer::~LoopbackServer() {
  stopping_ = true;
  asio::io_context io;
  tcp::socket wake(io);
  asio::error_code ec;
  wake.connect(acceptor_.local_endpoint(), ec);
  thread_.join();
}

std::string LoopbackServer::url(std::size_t body_size) const {
  return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + "/" +
         std::to_string(body_size);
}

void LoopbackServer::run() {
  for (;;) {
    tcp::socket socket(io_);
    asio::error_code ec;
    acceptor_.accept(socket, ec);
    // The wake connection from the destructor lands here, and is dropped without being served.
    if (stopping_) return;
    if (!ec) serve(socket);
  }
}

}  // namespace http_bench
