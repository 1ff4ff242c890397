#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <expected>
#include <memory>
#include <orrel/error.hpp>
#include <orrel/shell.hpp>
#include <string>
#include <vector>

#include "gtk_webview.hpp"
#include "page_bridge.hpp"
#include "web_contexts.hpp"

namespace orrel::gtk {

// The backend's run-time state: the core's application state, the windows
// and what serves them. Made by run_app, lives until the process ends.
class GtkShell {
 public:
  explicit GtkShell(std::unique_ptr<AppState> app);
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  // The core's set-up step, once the loop runs, with this backend's windows.
  void set_up();

 private:
  struct Window {
    GtkWindow* window;
    std::shared_ptr<GtkWebview> view;
  };

  std::expected<void, ShellError> create_window(const WindowSpec& window_spec);
  WebKitUserContentManager* content_manager(const std::shared_ptr<GtkWebview>& view);
  GtkWindow* find_window(const std::string& label) const;
  void window_destroyed(GtkWindow* window);

  std::unique_ptr<AppState> app_;
  ReplySender replies_;
  WebContexts contexts_;
  std::vector<Window> windows_;
};

}  // namespace orrel::gtk
