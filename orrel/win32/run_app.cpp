#include <objbase.h>

#include <memory>
#include <orrel/app.hpp>
#include <orrel/builtin_plugins.hpp>
#include <orrel/context.hpp>
#include <orrel/shell.hpp>

#include "dpi.hpp"
#include "event_loop.hpp"
#include "native_window.hpp"
#include "webview_engine.hpp"
#include "win32_shell.hpp"
#include "window_icon.hpp"

namespace orrel {

std::expected<void, ShellError> run_app(AppBuilder builder, AppContext context) {
  // The engine is a COM server that calls back on this thread.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // Before the first window: awareness cannot change once one exists.
  win32::become_dpi_aware();
  if (auto registered = win32::register_window_class(); !registered) return registered;
  win32::apply_webview_install_mode(context.config.bundle.windows_settings.webview_install_mode);

  win32::OwnedIcon window_icon;
  if (context.default_window_icon) {
    auto icon = win32::icon_from_image(*context.default_window_icon);
    if (!icon) return std::unexpected(std::move(icon.error()));
    window_icon = std::move(*icon);
  }
  auto app = make_app_state(std::move(builder), std::move(context), builtin_plugins());
  if (!app) return std::unexpected(std::move(app.error()));

  // The process ends inside the loop; a panic out of the set-up step frees
  // only this bookkeeping on its way out.
  auto shell = std::make_unique<win32::Win32Shell>(std::move(*app), std::move(window_icon));
  win32::run_event_loop([&shell] { shell->set_up(); },
                        [&shell] {
                          if (const auto& failure = shell->failure()) fail_setup(*failure);
                        });
}

}  // namespace orrel
