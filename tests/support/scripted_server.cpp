/*
 * Runs a single-thread loopback TCP server that takes connections one at a time, asks the script
 * for the reply matching each connection's index, and records what each client sent. The
 * background thread loops through accept, serve and record. serve reads the request head and
 * announced body if asked, writes the reply whole or byte by byte, adds the repeated tail, ends
 * the connection as Reply::End says and, except on Reset, reads until the client closes. The
 * accepted and finished counters, guarded by the mutex, let requests() wait until every accepted
 * connection is recorded. The destructor sets stopping and connects to itself so the blocked
 * accept returns, then joins.
 */
#include "scripted_server.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

// GCC 12 warns that TSan does not model the fences in asio's handler code; the server only
// uses blocking calls, which never reach them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wtsan"
#include <asio/buffer.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/write.hpp>
#pragma GCC diagnostic pop

namespace test_support {
namespace {

using asio::ip::tcp;

const asio::ip::address kLoopback = asio::ip::make_address_v4("127.0.0.1");

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Lowers a copy only to find the header, then reads the original after the 17 characters of
// "\r\ncontent-length:" up to the line end, keeping digits and skipping spaces or anything else;
// "Content-Length: 12" gives 12, and no such header gives nothing.
std::optional<std::size_t> content_length(const std::string& head) {
  std::string lowered(head.size(), '\0');
  std::transform(head.begin(), head.end(), lowered.begin(), lower);
  const auto at = lowered.find("\r\ncontent-length:");
  if (at == std::string::npos) return std::nullopt;
  std::size_t value = 0;
  for (auto i = at + 17; i < head.size() && head[i] != '\r'; ++i) {
    if (head[i] >= '0' && head[i] <= '9') {
      value = value * 10 + static_cast<std::size_t>(head[i] - '0');
    }
  }
  return value;
}

// Reads the head up to its blank line and as many body bytes as it announces.
void read_request(tcp::socket& socket, std::string& request) {
  std::array<char, 64 * 1024> buffer;
  std::size_t head_end = std::string::npos;
  std::optional<std::size_t> wanted;
  for (;;) {
    if (head_end == std::string::npos) {
      const auto found = request.find("\r\n\r\n");
      if (found != std::string::npos) {
        head_end = found + 4;
        // The whole request is the head plus its body, e.g. a 40-byte head announcing
        // Content-Length: 5 needs 45 bytes; with no header no body is awaited.
        wanted = head_end + content_length(request.substr(0, head_end)).value_or(0);
      }
    }
    if (wanted && request.size() >= *wanted) return;
    asio::error_code ec;
    const std::size_t n = socket.read_some(asio::buffer(buffer), ec);
    // An error or end of stream stops reading with whatever has arrived.
    if (ec) return;
    request.append(buffer.data(), n);
  }
}

void drain(tcp::socket& socket, std::string& request) {
  std::array<char, 64 * 1024> buffer;
  for (;;) {
    asio::error_code ec;
    const std::size_t n = socket.read_some(asio::buffer(buffer), ec);
    if (ec) return;
    request.append(buffer.data(), n);
  }
}

// Stops at the first failed write: the client has gone.
void send_repeated(tcp::socket& socket, const Reply& reply) {
  if (reply.repeated.empty()) return;
  // The block is whole copies of the pattern, at least 64 KiB, so writes are large; each write is
  // cut to the bytes left, so exactly repeated_bytes go out, e.g. 100000 goes out as one full
  // block and then the remainder.
  std::string block;
  while (block.size() < 64 * 1024) block += reply.repeated;
  for (std::uint64_t left = reply.repeated_bytes; left > 0;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
    asio::error_code ec;
    asio::write(socket, asio::buffer(block.data(), n), ec);
    if (ec) return;
    left -= n;
  }
}

void send(tcp::socket& socket, const Reply& reply) {
  asio::error_code ec;
  if (!reply.byte_by_byte) {
    asio::write(socket, asio::buffer(reply.bytes), ec);
    if (!ec) send_repeated(socket, reply);
    return;
  }
  // Turning off Nagle's delay lets each one-byte write leave in its own segment, and the pause
  // lets the client read between them.
  socket.set_option(tcp::no_delay(true), ec);
  for (char c : reply.bytes) {
    asio::write(socket, asio::buffer(&c, 1), ec);
    if (ec) return;
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  send_repeated(socket, reply);
}

std::string serve(tcp::socket& socket, const Reply& reply) {
  std::string request;
  if (reply.read_request) read_request(socket, request);
  send(socket, reply);
  asio::error_code ec;
  switch (reply.end) {
    // Linger on with a zero timeout makes close send RST instead of FIN; the request is returned
    // without draining.
    case Reply::End::Reset:
      socket.set_option(asio::socket_base::linger(true, 0), ec);
      socket.close(ec);
      return request;
    case Reply::End::Close:
      // Close and KeepOpen both drain afterwards, so the recorded request also holds anything the
      // client sent after the reply.
      socket.shutdown(tcp::socket::shutdown_send, ec);
      break;
    case Reply::End::KeepOpen:
      break;
  }
  drain(socket, request);
  return request;
}

}  // namespace

struct ScriptedServer::State {
  State(Script s, std::uint16_t port)
      : script(std::move(s)), acceptor(io, tcp::endpoint(kLoopback, port)) {}

  void run() {
    for (std::size_t index = 0;;) {
      tcp::socket socket(io);
      asio::error_code ec;
      acceptor.accept(socket, ec);
      // Checked before the error, so the destructor's wake-up connection ends the loop and is
      // never served.
      if (stopping) return;
      if (ec) continue;
      {
        // accepted rises before serving and finished only after the request is stored, so
        // requests() sees a mismatch while a connection is in progress.
        std::lock_guard lock(mutex);
        ++accepted;
      }
      std::string request = serve(socket, script(index++));
      {
        std::lock_guard lock(mutex);
        requests.push_back(std::move(request));
        ++finished;
      }
      served.notify_all();
    }
  }

  Script script;
  asio::io_context io;
  tcp::acceptor acceptor;
  std::atomic<bool> stopping{false};

  std::mutex mutex;
  std::condition_variable served;
  std::size_t accepted = 0;
  std::size_t finished = 0;
  std::vector<std::string> requests;
};

ScriptedServer::ScriptedServer(Script script, std::uint16_t port)
    : state_(std::make_unique<State>(std::move(script), port)) {
  // With port 0 the system picks one, so the bound port is read back for url() and for the
  // destructor's wake-up connect; the thread's raw pointer stays valid because the destructor
  // joins before state_ is released.
  port_ = state_->acceptor.local_endpoint().port();
  thread_ = std::thread([state = state_.get()] { state->run(); });
}

ScriptedServer::ScriptedServer(std::vector<Reply> replies, std::uint16_t port)
    : ScriptedServer(
          [replies = std::move(replies)](std::size_t index) {
            // An empty list answers every connection with a default Reply; past the end the last
            // reply repeats.
            return replies.empty() ? Reply{} : replies[std::min(index, replies.size() - 1)];
          },
          port) {}

ScriptedServer::~ScriptedServer() {
  // Set before the wake-up connect so run() sees it as soon as accept returns; join also waits for
  // a connection being served, which drains until its client closes.
  state_->stopping = true;
  // Wake the blocking accept with a connection of our own.
  asio::io_context io;
  tcp::socket wake(io);
  asio::error_code ec;
  wake.connect(tcp::endpoint(kLoopback, port_), ec);
  thread_.join();
}

std::string ScriptedServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> ScriptedServer::requests() {
  std::unique_lock lock(state_->mutex);
  // Waits until finished catches up with accepted, so a client still holding its connection open
  // keeps this call blocked.
  state_->served.wait(lock, [this] { return state_->finished == state_->accepted; });
  return state_->requests;
}

// Binds port 0 for a free port, and the acceptor closes on return, leaving nothing listening
// there.
std::uint16_t unused_port() {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(kLoopback, 0));
  return acceptor.local_endpoint().port();
}

}  // namespace test_support
