/*
 * Works out, for a window, the URL its webview loads, the origin of a URL, and the folder its web
 * data goes in. External and custom-protocol pages load their own URL as given. An app page is
 * resolved against the build's dev URL when the config has one, otherwise against the caller's own
 * origin. A URL that fails to parse or resolve becomes an invalid_page shell error naming the
 * window and page.
 */
#include <orrel/shell.hpp>

#include "platform.hpp"

namespace orrel {

std::string origin_of_url(std::string_view url_text) {
  auto url = parse_url(url_text);
  // Unparsable text, or a URL with no authority part, yields an empty origin.
  if (!url || !url->has_authority()) return {};
  std::string origin(url->scheme());
  origin += "://";
  origin += url->host();
  if (url->port()) origin += ":" + std::to_string(*url->port());
  return origin;
}

std::expected<std::string, ShellError> page_url(const AppConfig& config, const WindowSpec& window,
                                                std::string_view own_origin) {
  if (const auto* external = std::get_if<ExternalPage>(&window.page))
    return external->url.as_string();
  if (const auto* custom = std::get_if<CustomProtocolPage>(&window.page))
    return custom->url.as_string();

  const std::string page = std::get<AppPage>(window.page).path.generic_string();
  std::expected<Url, UrlError> base = config.build.dev_url
                                          ? std::expected<Url, UrlError>(*config.build.dev_url)
                                          : parse_url(own_origin);
  if (base && page == "index.html") return base->as_string();
  // A failed base is passed on as `resolved`, so the one error branch below reports both parse and
  // resolve failures.
  std::expected<Url, UrlError> resolved = base ? resolve_url(*base, page) : base;
  if (!resolved) {
    return std::unexpected(shell_error(ShellError::Kind::invalid_page,
                                       {.label = window.label,
                                        .page = page,
                                        .cause = url_error_text(resolved.error()),
                                        .cause_debug = url_error_debug_text(resolved.error())}));
  }
  return resolved->as_string();
}

std::filesystem::path web_data_folder(const AppConfig& config, const WindowSpec& window) {
  // A window's own data directory overrides the per-application folder.
  if (window.data_directory) return *window.data_directory;
  return detail::user_data_folder(config.identifier);
}

}  // namespace orrel
