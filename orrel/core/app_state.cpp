/*
 * Holds the running app's context, command handler, invoke key, setup callback, shared
 * StateManager and plugins. make_app_state refuses an empty invoke key or any invalid window label
 * before constructing anything. set_up then creates each configured window marked create, in
 * config order, and afterwards runs the setup callback. Any error along the way goes to
 * fail_setup, which panics.
 */
#include <orrel/plugin.hpp>
#include <orrel/shell.hpp>

namespace orrel {

AppState::AppState(AppBuilder builder, AppContext context, std::vector<Plugin> plugins)
    : context_(std::move(context)),
      handler_(std::move(builder.command_handler)),
      invoke_key_(std::move(builder.invoke_key)),
      setup_(std::move(builder.setup)),
      state_(std::make_shared<StateManager>()),
      plugins_(std::make_unique<const std::vector<Plugin>>(std::move(plugins))) {}

AppState::~AppState() = default;

std::expected<void, ShellError> AppState::run_setup() {
  // No callback counts as success.
  if (!setup_) return {};
  return setup_(*this);
}

void AppState::set_up(
    const std::function<std::expected<void, ShellError>(const WindowSpec&)>& create_window) {
  for (const WindowSpec& window_spec : context_.config.app.windows) {
    // Windows not marked create are skipped here.
    if (!window_spec.create) continue;
    if (auto created = create_window(window_spec); !created) fail_setup(created.error());
  }
  // Runs only after every window marked create has been attempted.
  if (auto done = run_setup(); !done) fail_setup(done.error());
}

void fail_setup(const ShellError& error, std::source_location where) {
  panic("Failed to setup app: " + shell_error_text(error), where);
}

std::expected<std::unique_ptr<AppState>, ShellError> make_app_state(AppBuilder builder,
                                                                    AppContext context,
                                                                    std::vector<Plugin> plugins) {
  // Without a key every message would pass the key check.
  if (builder.invoke_key.empty()) {
    return std::unexpected(shell_error(ShellError::Kind::missing_invoke_key));
  }
  for (const WindowSpec& window : context.config.app.windows) {
    if (!is_valid_window_label(window.label)) {
      return std::unexpected(
          shell_error(ShellError::Kind::invalid_window_label, {.label = window.label}));
    }
  }
  return std::make_unique<AppState>(std::move(builder), std::move(context), std::move(plugins));
}

}  // namespace orrel
