#pragma once

// What a platform backend needs from the core.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <orrel/app.hpp>
#include <orrel/command.hpp>
#include <orrel/config.hpp>
#include <orrel/context.hpp>
#include <orrel/error.hpp>
#include <orrel/plugin.hpp>
#include <orrel/webview.hpp>
#include <orrel/window.hpp>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace orrel {

struct PageMessage;

// The shell's run-time state, owned by run_app for the life of the process.
class AppState {
 public:
  AppState(AppBuilder builder, AppContext context, std::vector<Plugin> plugins);
  ~AppState();
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  const AppContext& context() const { return context_; }
  const std::string& invoke_key() const { return invoke_key_; }
  // Whether `key` is this run's invocation key, compared in constant time.
  bool key_matches(std::string_view key) const;
  const std::shared_ptr<StateManager>& state_manager() const { return state_; }
  // Runs the builder's setup hook.
  std::expected<void, ShellError> run_setup();
  // The set-up step, once the event loop runs: `create_window` for each
  // window of the configuration whose create setting is on, in list order,
  // then the setup hook. The first failure ends the run (fail_setup).
  void set_up(
      const std::function<std::expected<void, ShellError>(const WindowSpec&)>& create_window);

 private:
  friend void handle_page_message(AppState& app, PageMessage message);

  AppContext context_;
  CommandHandler handler_;
  std::string invoke_key_;
  SetupHook setup_;
  std::shared_ptr<StateManager> state_;
  std::mutex catalogue_lock_;
  std::unique_ptr<const std::vector<Plugin>> plugins_;
};

// The shell's state with the command groups `plugins` (the backends give the
// built-in ones, orrel_plugins' builtin_plugins()).
std::expected<std::unique_ptr<AppState>, ShellError> make_app_state(AppBuilder builder,
                                                                    AppContext context,
                                                                    std::vector<Plugin> plugins);

// Ends the run after the set-up step failed, or a window it started failed
// later: the panic "Failed to setup app: <text>".
[[noreturn]] void fail_setup(const ShellError& error,
                             std::source_location where = std::source_location::current());

// One command message from a page, as the backend received it.
struct PageMessage {
  WebviewHandle webview{};
  std::string invoke_key{};
  std::string command{};
  Payload payload{};
  Headers headers{};
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  std::string origin{};
  CommandResponder responder{};
};

// Checks the invocation key (a message with another key is dropped
// unanswered: its responder is released, never called), runs the permission
// test and routes the command to a built-in command group or the
// application's handler. Rejections are answered here, through the message's
// responder; a call with the right key that nobody answers is rejected once
// its last holder lets go (CommandResponder::reject_if_unanswered). Call on
// the thread that receives page messages.
void handle_page_message(AppState& app, PageMessage message);

// The IPC internals script, embedded from orrel/script at build time.
extern const std::string_view ipc_internals_js;

// The IPC internals with this run's invocation key in place of its
// placeholder, as a JavaScript string literal. Every backend adds it to the
// top document before the page's own scripts.
std::string ipc_internals_script(std::string_view invoke_key);

// The name of the channel-data fetch, the one command exempt from the
// permission test.
inline constexpr std::string_view channel_fetch_command = "plugin:__ORREL_CHANNEL__|fetch";

struct SchemeResponse {
  int status = 0;
  std::string mime{};
  std::string body{};
};

// The answer to a request for `request_path` (query and fragment allowed)
// under the shell's own scheme.
SchemeResponse own_scheme_response(const AppState& app, std::string_view request_path);

// The origin of a document at `url`, as scheme://host[:port]; empty for an
// address without a host.
std::string origin_of_url(std::string_view url);

// The address a window loads first: a page of exactly "index.html" is the
// development-server address itself; any other page is resolved against it,
// or against `own_origin` (the backend's origin for the shell's own pages,
// with a trailing "/") when there is no development server.
std::expected<std::string, ShellError> page_url(const AppConfig& config, const WindowSpec& window,
                                                std::string_view own_origin);

// Where the web view engine keeps its data for this window.
std::filesystem::path web_data_folder(const AppConfig& config, const WindowSpec& window);

}  // namespace orrel
