/*
 * Reads an HTTP/1.1 response from a ResponseReader. read_response_head skips interim 1xx heads and
 * returns the first final one, with byte and line limits shared by all heads read.
 * read_response_body then decides where the body ends: by a bodiless status, chunked coding,
 * Content-Length or the connection closing. Header lines must be UTF-8, and short bodies become
 * BodyEndedEarly.
 */
#include "response.hpp"

#include <algorithm>
#include <charconv>
#include <common/ascii.hpp>
#include <common/utf8.hpp>
#include <cstdint>

namespace http::detail {
namespace {

// A status line without a readable number is treated as having this status.
constexpr int status_without_number = 503;
// Bounds only the up-front reservation; larger bodies still grow as they arrive.
constexpr std::uint64_t max_reserved_body = 8 * 1024 * 1024;

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<std::uint64_t> parse_number(std::string_view text, int base) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Overflow past 64 bits or any character left over gives no value; callers check the digits
  // first.
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool is_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_hex_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    // Both "1F" and "1f" pass; an empty text passes too and is refused by parse_number.
    return (c >= '0' && c <= '9') ||
           (common::ascii_lower(c) >= 'a' && common::ascii_lower(c) <= 'f');
  });
}

std::optional<std::uint64_t> parse_chunk_size(std::string_view line) {
  // Chunk extensions carry nothing we use.
  line = trim(line.substr(0, line.find(';')));
  // After cutting at ";" and trimming, "1a;name=x " leaves "1a", which gives 26.
  if (!is_hex_digits(line)) return std::nullopt;
  return parse_number(line, 16);
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  // Keeps the expected total in BodyEndedEarly from wrapping when a chunk size nears the 64-bit
  // limit.
  return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

HttpError ended_early(const std::string& body, std::optional<std::uint64_t> expected) {
  return HttpError{BodyEndedEarly{true, body.size(), expected}};
}

// A chunk's data must be followed by its line end: CR LF, or a bare LF.
std::expected<void, HttpError> read_chunk_end(ResponseReader& reader, const std::string& body) {
  auto byte = reader.read_byte();
  if (!byte) return std::unexpected(byte.error());
  // A CR must be followed by the LF; a bare LF is accepted as the first byte.
  if (*byte == '\r') {
    byte = reader.read_byte();
    if (!byte) return std::unexpected(byte.error());
  }
  // An empty byte means the connection ended; the error then has the bytes received but no total.
  if (!*byte) return std::unexpected(ended_early(body, std::nullopt));
  if (**byte != '\n') return std::unexpected(HttpError{Failure::malformed_chunk_end});
  return {};
}

std::expected<std::string, HttpError> read_chunked(ResponseReader& reader) {
  std::string body;
  std::string line;
  for (;;) {
    auto got_line = reader.read_line(line);
    if (!got_line) return std::unexpected(got_line.error());
    if (*got_line == LineRead::ended) return std::unexpected(ended_early(body, std::nullopt));
    const auto size = parse_chunk_size(line);
    if (!size) return std::unexpected(HttpError{Failure::malformed_chunk_length});
    // The body is whole at the last chunk; trailers are not read, as nothing uses them and
    // a server that keeps the connection open would stall us.
    if (*size == 0) return body;
    const std::uint64_t before = body.size();
    auto got = reader.read_exact(body, *size);
    if (!got) return std::unexpected(got.error());
    // A short chunk reports as expected the bytes before it plus its declared size.
    if (*got < *size) return std::unexpected(ended_early(body, saturating_add(before, *size)));
    if (auto end = read_chunk_end(reader, body); !end) return std::unexpected(end.error());
  }
}

std::expected<std::string, HttpError> read_sized(ResponseReader& reader,
                                                 std::string_view length_text) {
  // Only plain decimal digits pass, so "+5", "0x10" or "5, 5" are malformed.
  const auto length = is_digits(length_text) ? parse_number(length_text, 10) : std::nullopt;
  if (!length) return std::unexpected(HttpError{Failure::malformed_content_length});
  std::string body;
  // Room for the announced length up front spares growing the body by copies, whose fresh
  // pages cost more than the reads. The cap bounds what a false length can make us reserve.
  body.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(*length, max_reserved_body)));
  auto got = reader.read_exact(body, *length);
  if (!got) return std::unexpected(got.error());
  if (*got < *length) return std::unexpected(HttpError{BodyEndedEarly{false, *got, *length}});
  return body;
}

std::optional<Header> parse_header(std::string_view line) {
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  // The name is kept as written; a line with no colon is dropped by the caller.
  return Header{std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1)))};
}

// One head, from its status line to its blank line. `start` is where the response began and
// `lines` counts the header lines of all its heads, for the limits.
std::expected<ResponseHead, HttpError> read_one_head(ResponseReader& reader, std::uint64_t start,
                                                     std::size_t& lines) {
  ResponseHead head;
  std::string line;
  auto next_line = [&]() -> std::expected<LineRead, HttpError> {
    // The allowance is what max_head_bytes leaves after everything read since start, so every head
    // of one response draws on it.
    auto got = reader.read_line(line, max_head_bytes - (reader.position() - start));
    if (got && *got == LineRead::too_long) {
      return std::unexpected(HttpError{Failure::response_head_too_large});
    }
    if (got && *got == LineRead::line && !common::is_utf8(line)) {
      return std::unexpected(HttpError{Failure::invalid_utf8_in_response});
    }
    return got;
  };
  auto got = next_line();
  if (!got) return std::unexpected(got.error());
  head.status = parse_status(line);
  // A connection that ends right after the status line gives a head with no headers.
  if (*got == LineRead::ended) return head;
  for (;;) {
    got = next_line();
    if (!got) return std::unexpected(got.error());
    // The blank line is consumed here, so the body reader starts at the body's first byte.
    if (*got == LineRead::ended || line.empty()) return head;
    // The counter is shared by every head of the response, so 1xx heads use up the same budget.
    if (++lines > max_head_lines) {
      return std::unexpected(HttpError{Failure::response_head_too_large});
    }
    if (auto header = parse_header(line)) head.headers.push_back(std::move(*header));
  }
}

}  // namespace

int parse_status(std::string_view line) {
  const auto first = line.find(' ');
  // "HTTP/1.1 404 Not Found" gives 404; "HTTP/1.1" and "HTTP/1.1 OK" give 503.
  if (first == std::string_view::npos) return status_without_number;
  auto number = line.substr(first + 1);
  number = number.substr(0, number.find(' '));
  if (number.empty() || !is_digits(number)) return status_without_number;
  int status = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), status);
  if (ec != std::errc{} || end != number.data() + number.size()) return status_without_number;
  return status;
}

std::optional<std::string_view> find_header(const std::vector<Header>& headers,
                                            std::string_view name) {
  // Searched from the end, so the last of repeated headers wins; names are compared ignoring ASCII
  // case.
  for (auto it = headers.rbegin(); it != headers.rend(); ++it) {
    if (common::equals_ignoring_ascii_case(it->name, name)) return it->value;
  }
  return std::nullopt;
}

std::expected<ResponseHead, HttpError> read_response_head(ResponseReader& reader) {
  const std::uint64_t start = reader.position();
  std::size_t lines = 0;
  for (;;) {
    auto head = read_one_head(reader, start, lines);
    if (!head) return head;
    // Interim answers (100 Continue, 103 Early Hints, ...) precede the real one. 101 is not
    // one of them: it ends the exchange like a final answer.
    if (head->status < 100 || head->status > 199 || head->status == 101) return head;
  }
}

std::expected<std::string, HttpError> read_response_body(ResponseReader& reader,
                                                         const ResponseHead& head) {
  // These statuses carry no body, whatever their headers say.
  if (head.status == 204 || head.status == 304) return std::string();
  // Only a coding of exactly "chunked", ignoring case, is decoded; "gzip, chunked" falls through
  // to Content-Length or to reading until the end.
  if (auto coding = find_header(head.headers, "transfer-encoding");
      coding && common::equals_ignoring_ascii_case(trim(*coding), "chunked")) {
    return read_chunked(reader);
  }
  if (auto length = find_header(head.headers, "content-length")) return read_sized(reader, *length);
  // With neither header, the body is everything that arrives until the connection closes.
  std::string body;
  if (auto end = reader.read_to_end(body); !end) return std::unexpected(end.error());
  return body;
}

}  // namespace http::detail
