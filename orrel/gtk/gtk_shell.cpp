/*
 * Creates GTK windows that each hold one WebKit web view, and tracks them in windows_ with their
 * labels. set_up gives the app create_window as its callback. create_window checks the request,
 * then builds a content manager with injected scripts and the page bridge, then the view, window,
 * settings and signals, and registers the window last. Signal handlers own heap copies of the
 * view's shared pointer, freed when the handler goes. window_destroyed drops entries and requests
 * exit when none remain.
 */
#include "gtk_shell.hpp"

#include <algorithm>
#include <orrel/thread.hpp>
#include <utility>

#include "main_loop.hpp"
#include "own_scheme.hpp"
#include "startup_scripts.hpp"
#include "window_settings.hpp"

namespace orrel::gtk {
namespace {

void add_top_frame_script(WebKitUserContentManager* manager, std::string_view source) {
  // Main frame only: a frame of another origin must never see the key.
  const std::string text(source);
  WebKitUserScript* script =
      webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  // The manager holds its own reference to the script, so this one is released.
  webkit_user_script_unref(script);
}

using ViewRef = std::shared_ptr<GtkWebview>;

void drop_view_ref(gpointer data, GClosure*) {
  // Runs when the handler is disconnected or its widget is finalised. It deletes that connection's
  // copy, which keeps the GtkWebview alive while the signal can fire.
  delete static_cast<ViewRef*>(data);
}

void connect_view(GtkWidget* widget, const char* signal, GCallback callback, const ViewRef& view) {
  // Each connection gets its own heap copy of the pointer.
  g_signal_connect_data(widget, signal, callback, new ViewRef(view), drop_view_ref,
                        GConnectFlags{});
}

void on_view_destroyed(GtkWidget*, gpointer data) {
  // Other holders of the GtkWebview may outlive the widget, so it is detached when the widget
  // goes.
  guarded([&] { (*static_cast<ViewRef*>(data))->detach(); });
}

// Left alone, the window would show the dead page's last frame for good.
void on_web_process_terminated(WebKitWebView* widget, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;  // asked for, not a fault
  guarded([&] {
    auto& view = **static_cast<ViewRef*>(data);
    view.document_lost();
    const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                          ? "went over its memory limit"
                          : "crashed";
    print_stderr("the web process of window `" + view.label() + "` " + why +
                 "; loading the page again\n");
    webkit_web_view_reload(widget);
  });
}

}  // namespace

GtkShell::GtkShell(std::unique_ptr<AppState> app) : app_(std::move(app)), contexts_(*app_) {}

void GtkShell::set_up() {
  // The callback captures this, so each window the app asks for is made by this shell.
  app_->set_up([this](const WindowSpec& window_spec) { return create_window(window_spec); });
}

WebKitUserContentManager* GtkShell::content_manager(const std::shared_ptr<GtkWebview>& view) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // The invoke-key script is added first; every script runs at document start in the top frame.
  add_top_frame_script(manager, ipc_internals_script(app_->invoke_key()));
  if (const auto& bundle = app_->context().global_scripts) {
    for (const auto script : bundle->scripts) add_top_frame_script(manager, script);
  }
  add_top_frame_script(manager, drag_region_js);
  if (app_->context().config.app.security.freeze_prototype) {
    add_top_frame_script(manager, freeze_prototype_js);
  }
  connect_page_bridge(manager, *app_, replies_, view);
  return manager;
}

// A linear search by label; returns nullptr when no window has it.
GtkWindow* GtkShell::find_window(const std::string& label) const {
  auto found = std::find_if(windows_.begin(), windows_.end(),
                            [&](const Window& window) { return window.view->label() == label; });
  return found == windows_.end() ? nullptr : found->window;
}

std::expected<void, ShellError> GtkShell::create_window(const WindowSpec& window_spec) {
  // Every check comes before any GTK object exists, so failing here leaves nothing to undo.
  if (!is_valid_window_label(window_spec.label)) {
    return std::unexpected(
        shell_error(ShellError::Kind::invalid_label_on_create, {.label = window_spec.label}));
  }
  if (find_window(window_spec.label) != nullptr) {
    return std::unexpected(
        shell_error(ShellError::Kind::duplicate_window_label, {.label = window_spec.label}));
  }
  GtkWindow* parent = nullptr;
  if (window_spec.parent) {
    parent = find_window(*window_spec.parent);
    if (parent == nullptr) {
      return std::unexpected(
          shell_error(ShellError::Kind::missing_parent_window, {.label = *window_spec.parent}));
    }
  }
  auto url = page_url(app_->context().config, window_spec, own_origin);
  if (!url) return std::unexpected(std::move(url.error()));
  auto context = contexts_.for_window(window_spec);
  if (!context) return std::unexpected(std::move(context.error()));

  auto view = std::make_shared<GtkWebview>(window_spec.label);
  WebKitUserContentManager* manager = content_manager(view);
  GtkWidget* web = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", *context,
                                           "user-content-manager", manager, nullptr));
  // The web view now holds the manager, so the reference from content_manager is dropped.
  g_object_unref(manager);

  auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_container_add(GTK_CONTAINER(window), web);
  if (const auto& icon = app_->context().default_window_icon) {
    if (auto set = set_window_icon(window, *icon); !set) {
      // The window is not yet in windows_ and has no destroy handler, so window_destroyed does not
      // run for it.
      gtk_widget_destroy(GTK_WIDGET(window));
      return std::unexpected(std::move(set.error()));
    }
  }
  apply_window_settings(window, window_spec);
  apply_web_view_settings(WEBKIT_WEB_VIEW(web), window, window_spec);
  if (parent != nullptr) gtk_window_set_transient_for(window, parent);

  // The view is attached before its signals are connected, so the handlers always see an attached
  // view.
  view->attach(WEBKIT_WEB_VIEW(web));
  connect_view(web, "destroy", G_CALLBACK(on_view_destroyed), view);
  connect_view(web, "web-process-terminated", G_CALLBACK(on_web_process_terminated), view);
  // The window's handler gets the raw shell pointer and removes the entry for this window.
  g_signal_connect(
      window, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer self) {
        guarded([&] { static_cast<GtkShell*>(self)->window_destroyed(GTK_WINDOW(widget)); });
      }),
      this);
  // Registered only once every step has succeeded; labels are looked up in this list.
  windows_.push_back(Window{window, std::move(view)});

  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(web), url->c_str());
  if (window_spec.visible) {
    gtk_widget_show_all(GTK_WIDGET(window));
  } else {
    // Only the web view is marked shown; the window itself stays hidden.
    gtk_widget_show(web);
  }
  return {};
}

void GtkShell::window_destroyed(GtkWindow* window) {
  // Entries are matched by window pointer, not label.
  std::erase_if(windows_, [&](const Window& entry) { return entry.window == window; });
  // The last window gone is the exit request; nothing here prevents it.
  if (windows_.empty()) request_exit(0);
}

}  // namespace orrel::gtk
