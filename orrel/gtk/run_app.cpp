#include <gtk/gtk.h>

#include <memory>
#include <orrel/app.hpp>
#include <orrel/builtin_plugins.hpp>
#include <orrel/context.hpp>
#include <orrel/shell.hpp>

#include "gtk_shell.hpp"
#include "main_loop.hpp"

namespace orrel {

std::expected<void, ShellError> run_app(AppBuilder builder, AppContext context) {
  if (!gtk_init_check(nullptr, nullptr)) {
    return std::unexpected(shell_error(ShellError::Kind::no_display));
  }
  auto app = make_app_state(std::move(builder), std::move(context), builtin_plugins());
  if (!app) return std::unexpected(std::move(app.error()));

  // The process ends inside run_loop. A panic carried out of the loop frees
  // only this bookkeeping on its way out; the widgets go with the process.
  auto shell = std::make_unique<gtk::GtkShell>(std::move(*app));
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer data) -> gboolean {
        gtk::guarded([data] { static_cast<gtk::GtkShell*>(data)->set_up(); });
        return G_SOURCE_REMOVE;
      },
      shell.get(), nullptr);
  gtk::run_loop();
}

}  // namespace orrel
