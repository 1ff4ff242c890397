/*
 * Opens the app's windows on request: for each window spec it builds the page address under the
 * shell's own origin, creates the native window, checks for a usable WebView2 runtime and starts a
 * WebviewHost. Host failures after set-up reach fail, which keeps the first error and ends the
 * message loop.
 */
#include "win32_shell.hpp"

#include "native_window.hpp"
#include "os_error_win32.hpp"
#include "runtime_missing_dialog.hpp"
#include "webview2_loader.hpp"
#include "webview_engine.hpp"

namespace orrel::win32 {

Win32Shell::Win32Shell(std::unique_ptr<AppState> app, OwnedIcon window_icon)
    : app_(std::move(app)), window_icon_(std::move(window_icon)) {}

void Win32Shell::set_up() {
  // Without the main-thread queue the shell cannot run, so set-up fails with the system's error.
  if (!main_thread_.open()) {
    const OsError error = detail::last_os_error();
    fail_setup(
        shell_error(ShellError::Kind::message_window,
                    {.cause = os_error_text(error), .cause_debug = os_error_debug_text(error)}));
  }
  app_->set_up([this](const WindowSpec& window_spec) { return open_window(window_spec); });
}

void Win32Shell::fail(ShellError error) {
  // Only the first error is kept; each call still posts a quit with code 101.
  if (!failure_) failure_ = std::move(error);
  PostQuitMessage(101);
}

std::expected<void, ShellError> Win32Shell::open_window(const WindowSpec& window_spec) {
  auto url = page_url(app_->context().config, window_spec, own_origin(window_spec));
  if (!url) return std::unexpected(std::move(url.error()));
  auto window = create_native_window(window_spec, window_icon_.get());
  if (!window) return std::unexpected(std::move(window.error()));
  // The window is recorded before the runtime check, so it is kept even when that check fails.
  windows_.push_back(*window);

  // The window stays hidden until a page can show in it. A loader that is
  // missing or cannot be used counts as no runtime: the user's remedy is
  // the same.
  auto loader = load_webview_loader();
  // A loader that cannot load and a version query that fails both count as no runtime.
  const bool runtime_found = loader && webview_runtime_version(*loader).has_value();
  if (!runtime_found) {
    show_runtime_missing_dialog(window_spec.title);
    return std::unexpected(
        shell_error(ShellError::Kind::webview_runtime_missing, {.label = window_spec.label}));
  }
  auto host = std::make_shared<WebviewHost>(
      HostContext{*app_, main_thread_, *loader, [this](ShellError error) { fail(std::move(error)); }},
      window_spec, *window, std::move(*url));
  // Window events reach the host before start; hosts_ keeps it alive, as the engine's callbacks
  // hold only weak references.
  set_window_events(*window, host.get());
  hosts_.push_back(host);
  return host->start();
}

}  // namespace orrel::win32
