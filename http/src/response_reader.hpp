#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <http/error.hpp>
#include <optional>
#include <string>

#include "asio.hpp"

namespace http::detail {

enum class LineRead {
  line,
  // The connection ended before any byte of the line.
  ended,
  // The line would take more bytes than allowed; it is left partly read.
  too_long,
};

// Buffered reads from the response's connection. Nothing is sized from what the server
// announces: storage grows only as bytes arrive.
class ResponseReader {
 public:
  explicit ResponseReader(asio::ip::tcp::socket& socket) : socket_(socket) {}

  // One line up to LF, without the LF and a CR just before it; the end of the connection also
  // ends a line. At most `limit` bytes are taken, the LF included.
  std::expected<LineRead, HttpError> read_line(std::string& line, std::uint64_t limit = UINT64_MAX);

  // Appends up to `count` bytes to `out` and says how many; fewer only when the connection ended.
  std::expected<std::uint64_t, HttpError> read_exact(std::string& out, std::uint64_t count);

  std::expected<void, HttpError> read_to_end(std::string& out);

  // Absent at the end of the connection.
  std::expected<std::optional<char>, HttpError> read_byte();

  // How many bytes the reads so far have taken from the connection.
  std::uint64_t position() const { return received_ - (end_ - begin_); }

 private:
  // False at the end of the connection.
  std::expected<bool, HttpError> fill();
  // Reads straight into the tail of `out`, at most `limit` bytes; 0 at the end.
  std::expected<std::size_t, HttpError> read_direct(std::string& out, std::uint64_t limit);

  asio::ip::tcp::socket& socket_;
  std::array<char, 16 * 1024> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::uint64_t received_ = 0;
  bool ended_ = false;
};

}  // namespace http::detail
