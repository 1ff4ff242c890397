#pragma once

// A loopback HTTP server for tests: it records the bytes of every request it is sent and
// answers each connection with a scripted reply, byte for byte as given.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace test_support {

struct Reply {
  enum class End {
    Close,     // send FIN, then wait for the client to close
    Reset,     // abort with RST
    KeepOpen,  // send nothing more, and leave closing to the client
  };

  std::string bytes;
  End end = End::Close;
  // One write per byte with a short pause, so the client's reads see every split.
  bool byte_by_byte = false;
  // Read the request head (and a Content-Length body) before answering.
  bool read_request = true;
  // After `bytes`, this again and again until `repeated_bytes` more bytes have gone out or the
  // client stops taking them: an answer that does not end, within a bound.
  std::string repeated{};
  std::uint64_t repeated_bytes = 0;
};

class ScriptedServer {
 public:
  // Told the connection's index, from 0.
  using Script = std::function<Reply(std::size_t index)>;

  // On 127.0.0.1, at `port`; 0 takes a free one.
  explicit ScriptedServer(Script script, std::uint16_t port = 0);
  // The nth connection gets the nth reply, and any after the last gets the last.
  explicit ScriptedServer(std::vector<Reply> replies, std::uint16_t port = 0);
  ~ScriptedServer();

  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `path`.
  std::string url(std::string_view path = "") const;

  // Every byte each connection sent, one entry per connection; waits until every connection
  // accepted so far has been closed by its client.
  std::vector<std::string> requests();

 private:
  struct State;

  std::unique_ptr<State> state_;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

// A loopback port with nothing listening on it, so a connection there is refused.
std::uint16_t unused_port();

}  // namespace test_support
