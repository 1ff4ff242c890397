#pragma once

#include <expected>
#include <http/client.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "response_reader.hpp"

namespace http::detail {

struct ResponseHead {
  int status = 0;
  std::vector<Header> headers;
};

// The final head: interim ones (1xx but 101) are read and dropped. All of them together are held
// to max_head_bytes and max_head_lines.
std::expected<ResponseHead, HttpError> read_response_head(ResponseReader& reader);

std::expected<std::string, HttpError> read_response_body(ResponseReader& reader,
                                                         const ResponseHead& head);

// Names compared without regard to case; the last header of that name wins.
std::optional<std::string_view> find_header(const std::vector<Header>& headers,
                                            std::string_view name);

// The number after the status line's first blank; 503 when there is none.
int parse_status(std::string_view line);

}  // namespace http::detail
