#pragma once

#include <common/os_error.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace http {

// The exchange's own failures; each has one fixed text (see http_error_text).
enum class Failure {
  write_zero,
  address_not_found,
  invalid_protocol,
  invalid_port,
  redirect_location_missing,
  bad_redirect_protocol,
  bad_redirect_port,
  too_many_redirections,
  infinite_redirection_loop,
  https_not_enabled,
  punycode_missing,
  invalid_utf8_in_response,
  response_head_too_large,
  malformed_content_length,
  malformed_chunk_length,
  malformed_chunk_end,
  // Something other than the system failed inside the client: a fault of the client itself.
  internal,
};

// An operating-system failure: the native error number (errno, or the WSA code on Windows).
using OsError = common::OsError;

// A body that is not UTF-8: valid_up_to bytes are good; error_len is absent when the body
// ends inside a character.
struct BodyNotUtf8 {
  std::size_t valid_up_to = 0;
  std::optional<std::size_t> error_len;
  bool operator==(const BodyNotUtf8&) const = default;
};

// The connection ended before the body was complete. `expected` is absent when a chunked
// body stopped between chunks, where the total is not known.
struct BodyEndedEarly {
  bool chunked = false;
  std::uint64_t received = 0;
  std::optional<std::uint64_t> expected;
  bool operator==(const BodyEndedEarly&) const = default;
};

struct HttpError {
  std::variant<Failure, OsError, BodyNotUtf8, BodyEndedEarly> detail;
  bool operator==(const HttpError&) const = default;
};

}  // namespace http
