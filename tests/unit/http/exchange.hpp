#pragma once

#include <gtest/gtest.h>

#include <http/client.hpp>
#include <string>

namespace http_test {

// The error's text, or a marker that makes a comparison with an expected text fail readably.
inline std::string error_text(const std::expected<http::HttpResponse, http::HttpError>& result) {
  return result ? "(no error: status " + std::to_string(result->status) + ")"
                : http::http_error_text(result.error());
}

inline std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace http_test
