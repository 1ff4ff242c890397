/*
 * Builds the text of a request head: the request line, the Host line and the headers in order,
 * each ending in CR LF, then the blank line.
 */
#include "request_head.hpp"

namespace http::detail {

std::string request_head(Method method, const Url& url, const std::vector<Header>& headers) {
  std::string head = method == Method::post ? "POST " : "GET ";
  head += encode_target(url.target);
  head += " HTTP/1.1\r\nHost: ";
  head += url.host;
  // Host h with port 8080 gives "Host: h:8080".
  if (url.port) {
    head += ':';
    head += std::to_string(*url.port);
  }
  head += "\r\n";
  for (const auto& header : headers) {
    head += header.name;
    head += ": ";
    head += header.value;
    head += "\r\n";
  }
  head += "\r\n";
  return head;
}

}  // namespace http::detail
