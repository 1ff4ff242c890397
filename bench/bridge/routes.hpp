#pragma once

// What the benchmark page asks for, the same words on both sides: the API
// server reads them from the request target under /api, the floor from the
// message. "/short", "/big", "/post", "/inflight/<n>", "/mark/<name>",
// "/huge/<bytes>", "/done".

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

namespace bench {

inline constexpr std::size_t kMiB = std::size_t{1} << 20;

struct Route {
  std::string_view kind;  // the first segment
  std::string_view rest;  // after its "/", may be empty
};

inline Route route_of(std::string_view endpoint) {
  if (endpoint.starts_with('/')) endpoint.remove_prefix(1);
  const auto slash = endpoint.find('/');
  if (slash == std::string_view::npos) return {endpoint, {}};
  return {endpoint.substr(0, slash), endpoint.substr(slash + 1)};
}

inline std::size_t number_of(std::string_view text) {
  std::size_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// An API's kind of answer: JSON records, so quotes and backslashes need
// escaping on the way to the page as they would in real use. ASCII, so the
// page can check its length in characters. Exactly `size` bytes.
inline std::string records_text(std::size_t size) {
  std::string text;
  text.reserve(size + 128);
  text += '[';
  for (std::size_t id = 0; text.size() < size; ++id) {
    const std::string n = std::to_string(id);
    text += "{\"id\":" + n + ",\"name\":\"item " + n +
            "\",\"tags\":[\"alpha\",\"beta\"],\"note\":\"first line\\nsecond \\\"quoted\\\" "
            "line\",\"path\":\"C:\\\\data\\\\" +
            n + "\"},";
  }
  text.resize(size);
  return text;
}

}  // namespace bench
