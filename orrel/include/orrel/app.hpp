#pragma once

#include <expected>
#include <functional>
#include <orrel/error.hpp>
#include <string>

namespace orrel {

struct AppContext;
class AppState;
struct CommandRequest;

// Called once per application command; takes the request by value and
// returns whether it handled it. The request is released unanswered when it
// returns false; the shell then answers "Command <name> not found".
using CommandHandler = std::function<bool(CommandRequest)>;

// Runs once the windows exist; an error ends the run ("Failed to setup app").
using SetupHook = std::function<std::expected<void, ShellError>(AppState&)>;

// Handles nothing; the shell's default command handler.
bool default_command_handler(CommandRequest request);

struct AppBuilder {
  // Replaced by the application's handler; never kept beside it.
  CommandHandler command_handler;
  // This run's invocation key: 16 random bytes as 20 characters of Z85.
  std::string invoke_key;
  SetupHook setup;
};

// The shell's defaults: the default handler, a fresh invocation key, a setup
// hook that does nothing.
AppBuilder build_default_app();

// Builds the application and runs its event loop on the calling thread.
// Returns only when building fails; closing the last window ends the process.
// Defined by the platform backend.
std::expected<void, ShellError> run_app(AppBuilder builder, AppContext context);

}  // namespace orrel
