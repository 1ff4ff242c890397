#pragma once

#include <orrel/app.hpp>
#include <orrel/command.hpp>
#include <orrel/context.hpp>
#include <orrel/thread.hpp>

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "run.hpp"

namespace lumra {

// The API server; endpoints are appended to it as they are.
inline constexpr std::string_view ApiBase = "http://localhost:3000/api";

// The application's only command handler: starts a task for "post_api" and
// "fetch_api" and reports every other name as not handled.
bool command_dispatcher(orrel::CommandRequest request);

// One blocking exchange each; what the page gets: the body as a text, or the
// failure's text.
orrel::InvokeOutcome fetch_api(std::string_view endpoint);
orrel::InvokeOutcome post_api(std::string_view endpoint, std::string body);

// The task bodies: read the arguments, run the command, answer the page once.
void fetch_api_task(orrel::CommandRequest request);
void post_api_task(orrel::CommandRequest request);

// The context thread's body.
orrel::AppContext context_thread_main();

// The platform calls of the start-up road, so tests can make each one fail.
// The production road passes the real ones (production_startup()).
struct Startup {
  using ContextThread = orrel::ThreadHandle<orrel::AppContext>;
  std::function<std::expected<ContextThread, orrel::OsError>(
      orrel::ThreadBuilder, std::function<orrel::AppContext()>)>
      spawn_thread;
  std::function<std::expected<orrel::AppContext, orrel::ThreadFailed>(ContextThread)> join_thread;
  std::function<std::expected<void, orrel::ShellError>(orrel::AppBuilder, orrel::AppContext)>
      run_app;
  std::function<void(std::string_view)> print_stderr;
  std::function<void(int)> exit_process;  // must not return
  std::function<orrel::AppContext()> context_body = context_thread_main;
};

Startup production_startup();

// The start function with these platform calls; returns only when run_app
// returns success.
void run_with(const Startup& startup);

}  // namespace lumra
