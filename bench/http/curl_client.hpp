#pragma once

#include <optional>
#include <string>

namespace http_bench {

// One exchange through libcurl on a connection of its own, as the reference to beat.
// Returns the body, or nothing when the transfer failed.
std::optional<std::string> curl_exchange(const std::string& url, const std::string* post_body);

}  // namespace http_bench
