#pragma once

#include <http/client.hpp>
#include <string>
#include <vector>

#include "url.hpp"

namespace http::detail {

// The request line, the Host line, the request's headers and the blank line; nothing else.
std::string request_head(Method method, const Url& url, const std::vector<Header>& headers);

}  // namespace http::detail
