/*
 * Builds WebKit web contexts for windows. An incognito window gets a new context over an ephemeral
 * data manager. Every other window gets one cached under its data folder and proxy URL, so windows
 * that agree on both share one context. Each new context gets the window's proxy, if it has one,
 * and the shell's own scheme.
 */
#include "web_contexts.hpp"

#include <glib/gstdio.h>

#include <cerrno>
#include <orrel/thread.hpp>
#include <string>

#include "own_scheme.hpp"

namespace orrel::gtk {

namespace {

std::string proxy_of(const WindowSpec& window_spec) {
  return window_spec.proxy_url ? window_spec.proxy_url->as_string() : std::string();
}

}  // namespace

WebKitWebContext* WebContexts::make_context(WebKitWebsiteDataManager* data,
                                            const WindowSpec& window_spec) {
  if (window_spec.proxy_url) {
    WebKitNetworkProxySettings* proxy =
        webkit_network_proxy_settings_new(window_spec.proxy_url->as_string().c_str(), nullptr);
    webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
                                                           proxy);
    webkit_network_proxy_settings_free(proxy);
  }
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  // make_context takes over the data manager reference its caller made.
  g_object_unref(data);
  register_own_scheme(context, app_);
  return context;
}

std::expected<WebKitWebContext*, ShellError> WebContexts::for_window(
    const WindowSpec& window_spec) {
  if (window_spec.incognito)
    return make_context(webkit_website_data_manager_new_ephemeral(), window_spec);

  const auto folder = web_data_folder(app_.context().config, window_spec);
  // Two windows with the same folder and no proxy both map to the key (folder, empty string) and
  // get the one cached context.
  auto key = std::make_pair(folder, proxy_of(window_spec));
  if (auto known = known_.find(key); known != known_.end()) return known->second;

  // Created with owner-only permissions; a folder that already exists counts as success, and a
  // failure reports the folder and the OS error.
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    const auto error = os_error_from_code(errno);
    return std::unexpected(
        shell_error(ShellError::Kind::data_folder, {.path = folder.string(),
                                                    .cause = os_error_text(error),
                                                    .cause_debug = os_error_debug_text(error)}));
  }
  // The cache lives inside the data folder, so a window with a folder of its
  // own shares nothing with the others.
  const auto cache = folder / "cache";
  auto* data = WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", folder.c_str(),
                   "base-cache-directory", cache.c_str(), nullptr));
  auto* context = make_context(data, window_spec);
  known_.emplace(std::move(key), context);
  return context;
}

}  // namespace orrel::gtk
