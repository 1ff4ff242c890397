/*
 * Serves lines, exact byte counts, single bytes and the rest of the stream from one 16 KiB buffer
 * over the socket; begin_ and end_ mark the unread part of that buffer. fill replaces the buffer's
 * contents, while read_direct appends large reads straight to the caller's string without passing
 * through the buffer. received_ counts bytes from both paths, so position() subtracts whatever is
 * still unread. Once the socket reports end of stream, ended_ stays set and no further read is
 * made.
 */
#include "response_reader.hpp"

#include <algorithm>
#include <cstring>

#include "os_error.hpp"

namespace http::detail {

std::expected<bool, HttpError> ResponseReader::fill() {
  // Cleared first, so that at end of stream or on an error the buffer holds nothing stale.
  begin_ = end_ = 0;
  if (ended_) return false;
  asio::error_code ec;
  const std::size_t n = socket_.read_some(asio::buffer(buffer_), ec);
  if (ec == asio::error::eof) {
    ended_ = true;
    return false;
  }
  if (ec) return std::unexpected(os_error(ec));
  end_ = n;
  received_ += n;
  return true;
}

std::expected<std::size_t, HttpError> ResponseReader::read_direct(std::string& out,
                                                                  std::uint64_t limit) {
  if (ended_) return 0;
  // With 40000 bytes already in `out` and a larger limit, the step below is 40000; with an empty
  // `out` it is the buffer's 16384.
  const std::size_t old = out.size();
  // Doubling keeps the number of reallocations logarithmic in the body's size.
  const std::size_t step =
      static_cast<std::size_t>(std::min<std::uint64_t>(limit, std::max(buffer_.size(), old)));
  asio::error_code ec;
  // GCC 12 may hand the operation more room than asked for, so the step is ours, not `size`.
  out.resize_and_overwrite(old + step, [&](char* data, std::size_t) {
    // The lambda's result becomes the string's new size, so the part of the step that read_some
    // did not fill is cut away again; at end of stream that is the whole step.
    return old + socket_.read_some(asio::buffer(data + old, step), ec);
  });
  if (ec == asio::error::eof) {
    ended_ = true;
    return 0;
  }
  if (ec) return std::unexpected(os_error(ec));
  // Counted without touching begin_ and end_; callers reach this only with the buffer drained,
  // which keeps position() exact.
  received_ += out.size() - old;
  return out.size() - old;
}

std::expected<LineRead, HttpError> ResponseReader::read_line(std::string& line,
                                                             std::uint64_t limit) {
  line.clear();
  bool any = false;
  for (;;) {
    if (begin_ == end_) {
      auto more = fill();
      if (!more) return std::unexpected(more.error());
      if (!*more) return any ? LineRead::line : LineRead::ended;
    }
    any = true;
    const char* start = buffer_.data() + begin_;
    const std::size_t available = end_ - begin_;
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', available));
    const std::size_t length = lf == nullptr ? available : static_cast<std::size_t>(lf - start);
    // Checked before appending, so a line that never ends holds at most `limit` bytes.
    if (line.size() + length + (lf != nullptr ? 1 : 0) > limit) return LineRead::too_long;
    line.append(start, length);
    if (lf == nullptr) {
      begin_ = end_;
      continue;
    }
    begin_ += length + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return LineRead::line;
  }
}

std::expected<std::uint64_t, HttpError> ResponseReader::read_exact(std::string& out,
                                                                   std::uint64_t count) {
  std::uint64_t got = 0;
  while (got < count) {
    const std::uint64_t remaining = count - got;
    // Buffered bytes go first. Once the buffer is empty, a remainder of at least a buffer's size
    // bypasses it: a count of 20000 goes to read_direct with limit 20000. Smaller remainders
    // refill the buffer, so any surplus stays there for later reads.
    if (begin_ < end_) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(end_ - begin_, remaining));
      out.append(buffer_.data() + begin_, n);
      begin_ += n;
      got += n;
    } else if (remaining >= buffer_.size()) {
      auto n = read_direct(out, remaining);
      if (!n) return std::unexpected(n.error());
      if (*n == 0) break;
      got += *n;
    } else {
      auto more = fill();
      if (!more) return std::unexpected(more.error());
      if (!*more) break;
    }
  }
  return got;
}

std::expected<void, HttpError> ResponseReader::read_to_end(std::string& out) {
  // Buffered bytes come before the socket's, so they are appended first; resetting begin_ and end_
  // then stops position() from counting them as still unread.
  out.append(buffer_.data() + begin_, end_ - begin_);
  begin_ = end_ = 0;
  for (;;) {
    auto n = read_direct(out, UINT64_MAX);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return {};
  }
}

std::expected<std::optional<char>, HttpError> ResponseReader::read_byte() {
  if (begin_ == end_) {
    auto more = fill();
    if (!more) return std::unexpected(more.error());
    if (!*more) return std::optional<char>{};
  }
  return buffer_[begin_++];
}

}  // namespace http::detail
