/*
 * Serves requests on the application's own scheme from the embedded assets, with a content type
 * picked from the file extension.
 */
#include <orrel/shell.hpp>

namespace orrel {
namespace {

std::string mime_for(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  // A path without a dot gets an empty extension, which falls through to octet-stream.
  const std::string_view extension = dot == std::string_view::npos ? "" : path.substr(dot + 1);
  if (extension == "html") return "text/html";
  if (extension == "js" || extension == "mjs") return "text/javascript";
  if (extension == "css") return "text/css";
  if (extension == "json") return "application/json";
  if (extension == "svg") return "image/svg+xml";
  if (extension == "png") return "image/png";
  if (extension == "wasm") return "application/wasm";
  return "application/octet-stream";
}

}  // namespace

SchemeResponse own_scheme_response(const AppState& app, std::string_view request_path) {
  // The query and fragment are cut off and a leading slash dropped, so "/app.js?v=2" looks up
  // "app.js" and "/" looks up index.html.
  std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
  if (path.starts_with('/')) path.remove_prefix(1);
  const std::string key = path.empty() ? "index.html" : std::string(path);
  if (const auto& assets = app.context().assets) {
    if (const auto content = assets->find_asset(key)) {
      return {200, mime_for(key), std::string(content->begin(), content->end())};
    }
  }
  return {500, "text/plain", "asset not found: " + key};
}

}  // namespace orrel
