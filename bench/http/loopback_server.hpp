#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace http_bench {

// The least an HTTP server can do: read the request head and its Content-Length body, answer
// with a fixed body of the size the path names ("/100" gives 100 bytes), and close.
class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::string url(std::size_t body_size) const;

 private:
  void run();

  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace http_bench
