/*
 * Checks and dispatches a command message sent by a page. Messages whose invoke key does not match
 * are dropped with no reply. Otherwise the responder is armed so the call is always answered.
 * Grants are looked up under the catalogue lock, and the ACL is enforced for plugin commands, and
 * for app commands once an app manifest exists. "plugin:<name>|<command>" messages have their
 * arguments decoded and go to the named plugin. All others go to the app handler, and anything
 * unhandled is rejected as not found.
 */
#include <algorithm>
#include <orrel/args.hpp>
#include <orrel/plugin.hpp>
#include <orrel/shell.hpp>

namespace orrel {
namespace {

constexpr std::string_view plugin_prefix = "plugin:";

struct PluginRoute {
  std::string_view plugin;
  std::string_view command;
};

// "plugin:<name>|<command>[|...]"; a name without "|" has an empty command.
std::optional<PluginRoute> plugin_route(std::string_view full) {
  if (!full.starts_with(plugin_prefix)) return std::nullopt;
  std::string_view rest = full.substr(plugin_prefix.size());
  const std::size_t bar = rest.find('|');
  // "plugin:fs" gives plugin "fs" and an empty command.
  if (bar == std::string_view::npos) return PluginRoute{rest, {}};
  std::string_view command = rest.substr(bar + 1);
  // Anything after a second bar is dropped: "plugin:fs|read|x" routes to plugin "fs", command
  // "read".
  command = command.substr(0, command.find('|'));
  return PluginRoute{rest.substr(0, bar), command};
}

// Compares without an early exit, so timing tells nothing about the key.
bool same_key(std::string_view given, std::string_view expected) {
  // Unequal lengths return at once; only equal-length keys reach the loop that touches every byte.
  if (given.size() != expected.size()) return false;
  unsigned char difference = 0;
  for (std::size_t at = 0; at < given.size(); ++at) {
    // The OR of the XORs stays zero only when every byte pair is equal.
    difference |= static_cast<unsigned char>(given[at] ^ expected[at]);
  }
  return difference == 0;
}

void reject(const PageMessage& message, std::string text) {
  resolve_command(message.webview, message.responder, CommandError{nlohmann::json(std::move(text))},
                  message.command, message.callback, message.error);
}

}  // namespace

// Uses the same comparison as the message check below.
bool AppState::key_matches(std::string_view key) const {
  return same_key(key, invoke_key_);
}

void handle_page_message(AppState& app, PageMessage message) {
  // A wrong key ends here before the responder is armed, so the page gets no answer at all.
  if (!same_key(message.invoke_key, app.invoke_key_)) return;
  // A call of the page's own: whatever becomes of its request, it settles.
  message.responder.reject_if_unanswered(message.webview, message.command, message.callback,
                                         message.error);

  // A static empty string, so the label references below can bind to something when the message
  // has no webview.
  static const std::string no_label;
  const std::string& window = message.webview ? message.webview->window_label() : no_label;
  const std::string& webview = message.webview ? message.webview->label() : no_label;
  std::optional<std::vector<ResolvedCommandGrant>> grants;
  bool has_app_manifest = false;
  {
    // Grants and the manifest flag are read under one lock, so both come from the same state of
    // the permissions.
    std::lock_guard lock(app.catalogue_lock_);
    grants = find_command_grants(app.context_.permissions, message.command, window, webview,
                                 message.origin);
    has_app_manifest = app.context_.permissions.has_app_manifest;
  }

  const auto route = plugin_route(message.command);
  // Plugin commands are always checked and app commands only when an app manifest exists;
  // channel_fetch_command never is. With no manifest, "greet" passes unchecked, while
  // "plugin:fs|read" still needs a grant.
  const bool tested = (route || has_app_manifest) && message.command != channel_fetch_command;
  if (tested && !grants) {
    reject(message, "Command " + message.command + " not allowed by ACL");
    return;
  }

  const Plugin* plugin = nullptr;
  if (route) {
    const auto& plugins = *app.plugins_;
    // The first plugin whose name equals the route's plugin name is used.
    const auto found = std::find_if(plugins.begin(), plugins.end(),
                                    [&](const Plugin& p) { return p.name == route->plugin; });
    if (found == plugins.end()) {
      reject(message, "plugin " + std::string(route->plugin) + " not found");
      return;
    }
    plugin = &*found;
  }

  // The responder stays shared with this copy, so a request released
  // unanswered can still be rejected here.
  CommandRequest request{
      .message = {.webview = message.webview,
                  .state = app.state_,
                  .command = message.command,
                  .payload = std::move(message.payload),
                  .headers = std::move(message.headers)},
      .resolver = {.webview = message.webview,
                   .responder = message.responder,
                   .command = message.command,
                   .callback = message.callback,
                   .error = message.error},
      .grants = std::move(grants),
  };
  if (plugin) {
    // Built-in commands take small arguments and run right here.
    if (!decode_args(request)) return;
    // The plugin gets only the command part after the bar; false means it does not know that
    // command.
    if (!plugin->handle(route->command, std::move(request))) {
      reject(message, "Command " + std::string(route->command) + " not found");
    }
    return;
  }
  // No handler installed counts the same as a handler that declines the command.
  if (!app.handler_ || !app.handler_(std::move(request))) {
    reject(message, "Command " + message.command + " not found");
  }
}

}  // namespace orrel
