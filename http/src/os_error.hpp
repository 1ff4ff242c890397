/*
 * Wraps an asio error code's value and message as an HttpError; its category is dropped.
 */
#pragma once

#include <http/error.hpp>

#include "asio.hpp"

namespace http::detail {

inline HttpError os_error(const asio::error_code& ec) {
  return HttpError{OsError{ec.value(), ec.message()}};
}

}  // namespace http::detail
