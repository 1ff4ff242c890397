#include "win32_shell.hpp"

#include "native_window.hpp"
#include "runtime_missing_dialog.hpp"
#include "webview_engine.hpp"
#include "wide_text_win32.hpp"

namespace orrel::win32 {

Win32Shell::Win32Shell(std::unique_ptr<AppState> app, OwnedIcon window_icon)
    : app_(std::move(app)), window_icon_(std::move(window_icon)) {}

std::expected<void, ShellError> Win32Shell::set_up() {
  for (const WindowSpec& window_spec : app_->context().config.app.windows) {
    if (!window_spec.create) continue;
    if (auto opened = open_window(window_spec); !opened) return opened;
  }
  return app_->run_setup();
}

std::expected<void, ShellError> Win32Shell::open_window(const WindowSpec& window_spec) {
  auto window = create_native_window(window_spec, window_icon_.get());
  if (!window) return std::unexpected(std::move(window.error()));
  windows_.push_back(*window);

  // The window stays hidden until a page can show in it.
  if (!webview_runtime_present()) {
    show_runtime_missing_dialog(window_spec.title);
    return std::unexpected(
        ShellError{"failed to create the web view of window `" + window_spec.label +
                       "`: the WebView2 runtime could not be found",
                   "ShellError::WebviewRuntimeMissing { label: \"" + window_spec.label + "\" }"});
  }
  const std::filesystem::path data_folder = engine_data_folder(app_->context().config, window_spec);
  return std::unexpected(
      ShellError{"failed to create the web view of window `" + window_spec.label +
                     "`: this build does not host the WebView2 engine",
                 "ShellError::WebviewHostingMissing { label: \"" + window_spec.label +
                     "\", data_folder: \"" + detail::from_wide(data_folder.native()) + "\" }"});
}

}  // namespace orrel::win32
