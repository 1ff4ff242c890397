/*
 * Turns a window's page text into a page kind and checks window labels against a fixed character
 * set.
 */
#include <algorithm>
#include <orrel/window.hpp>

namespace orrel {

WindowPage window_page_from_text(std::string_view text) {
  auto url = parse_url(text);
  // Any text parse_url refuses, including every relative one, is taken as a path within the app.
  if (!url) return AppPage{std::filesystem::path(text)};
  if (url->scheme() == "http" || url->scheme() == "https") return ExternalPage{std::move(*url)};
  return CustomProtocolPage{std::move(*url)};
}

bool is_valid_window_label(std::string_view label) {
  return !label.empty() && std::all_of(label.begin(), label.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

}  // namespace orrel
