#pragma once

#include <webkit2/webkit2.h>

#include <expected>
#include <filesystem>
#include <map>
#include <orrel/error.hpp>
#include <orrel/shell.hpp>
#include <string>
#include <utility>

namespace orrel::gtk {

// One WebKit context per data folder (and proxy), each serving the shell's
// own scheme. Windows that share both share a context. Main thread only.
class WebContexts {
 public:
  explicit WebContexts(const AppState& app) : app_(app) {}
  WebContexts(const WebContexts&) = delete;
  WebContexts& operator=(const WebContexts&) = delete;

  // The context for the window's data folder (created, with the folder, on
  // first use), or a context that keeps nothing for an incognito window.
  std::expected<WebKitWebContext*, ShellError> for_window(const WindowSpec& window_spec);

 private:
  WebKitWebContext* make_context(WebKitWebsiteDataManager* data, const WindowSpec& window_spec);

  const AppState& app_;
  std::map<std::pair<std::filesystem::path, std::string>, WebKitWebContext*> known_;
};

}  // namespace orrel::gtk
