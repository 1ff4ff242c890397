#include "lib.hpp"

#include <http/client.hpp>
#include <lumra/app_context.hpp>
#include <orrel/args.hpp>
#include <orrel/error.hpp>
#include <orrel/runtime.hpp>

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

namespace lumra {

namespace {

constexpr std::string_view context_thread_name = "generated orrel context creation";
constexpr std::size_t context_thread_stack = 8 * 1024 * 1024;

}  // namespace

// The context thread's only work. When the builder fails (the development
// server's address or the version text does not parse), its panic report names
// the call below by line and column, so the call keeps its place in this file:
// line 31, column 14.
orrel::AppContext context_thread_main() {
  // Everything the shell needs is fixed at build time: nothing is read here.

  auto ctx = build_app_context();
  return ctx;
}

void run_with(const Startup& startup) {
  orrel::AppBuilder builder = orrel::build_default_app();
  // The dispatcher replaces the default handler; it is never kept beside it.
  builder.command_handler = command_dispatcher;

  orrel::ThreadBuilder thread =
      orrel::set_thread_name(orrel::ThreadBuilder{}, std::string(context_thread_name));
  thread = orrel::set_thread_stack_size(std::move(thread), context_thread_stack);

  auto spawned = startup.spawn_thread(std::move(thread), startup.context_body);
  if (!spawned) {
    orrel::panic("unable to create thread with 8MiB stack: " +
                 orrel::os_error_debug_text(spawned.error()));
  }

  auto joined = startup.join_thread(std::move(*spawned));
  if (!joined) {
    startup.print_stderr("the generated orrel context (AppContext) failed during its creation\n");
    startup.exit_process(101);
    return;  // not reached: exit_process ends the process
  }

  auto ran = startup.run_app(std::move(builder), std::move(*joined));
  if (!ran) {
    orrel::panic("error while running orrel application: " + ran.error().debug);
  }
}

Startup production_startup() {
  Startup startup;
  startup.spawn_thread = [](orrel::ThreadBuilder builder, std::function<orrel::AppContext()> body) {
    return orrel::spawn_thread<orrel::AppContext>(std::move(builder), std::move(body));
  };
  startup.join_thread = [](Startup::ContextThread handle) {
    return orrel::join_thread(std::move(handle));
  };
  startup.run_app = [](orrel::AppBuilder builder, orrel::AppContext context) {
    return orrel::run_app(std::move(builder), std::move(context));
  };
  startup.print_stderr = [](std::string_view text) { orrel::print_stderr(text); };
  startup.exit_process = [](int code) { orrel::exit_process(code); };
  return startup;
}

void run() { run_with(production_startup()); }

// The bridge.

namespace {

orrel::ArgLookup arg_lookup(const orrel::CommandRequest& request, std::string_view command,
                            std::string_view key) {
  return orrel::ArgLookup{std::nullopt, command, key, request.message, request.grants};
}

orrel::CommandError error_value(std::string text) {
  return orrel::CommandError{nlohmann::json(std::move(text))};
}

// The body goes on as it came, moved, never copied: the backend makes the
// page's string from it (or its JSON, where the web view wants JSON).
orrel::InvokeOutcome send(http::HttpRequest request) {
  auto response = http::http_send(std::move(request));
  if (!response) return error_value(http::http_error_text(response.error()));
  if (auto text = http::http_body_text(*response); !text) {
    return error_value(http::http_error_text(text.error()));
  }
  return orrel::ResponseBody{orrel::ResponseText{std::move(response->body)}};
}

// Ends a task: the message and the grants go first, then the page is answered.
void answer(orrel::CommandRequest request, orrel::InvokeOutcome outcome) {
  {
    auto message = std::move(request.message);
    auto grants = std::move(request.grants);
  }
  auto& resolver = request.resolver;
  orrel::resolve_command(std::move(resolver.webview), std::move(resolver.responder),
                         std::move(outcome), std::move(resolver.command), resolver.callback,
                         resolver.error);
}

}  // namespace

orrel::InvokeOutcome fetch_api(std::string_view endpoint) {
  std::string url = std::string(ApiBase) + std::string(endpoint);
  return send(http::http_new_request(http::Method::get, url));
}

orrel::InvokeOutcome post_api(std::string_view endpoint, std::string body) {
  std::string url = std::string(ApiBase) + std::string(endpoint);
  auto request = http::http_new_request(http::Method::post, url);
  request = http::http_add_header(std::move(request), "Content-Type", "application/json");
  // The body goes out as the page gave it; whether it is JSON is the API's business.
  // Moved in, not copied as http_set_body would, with the length it sets.
  const std::string length = std::to_string(body.size());
  request.body = std::move(body);
  request = http::http_add_header(std::move(request), "Content-Length", length);
  return send(std::move(request));
}

void fetch_api_task(orrel::CommandRequest request) {
  auto endpoint = orrel::read_text_arg(arg_lookup(request, "fetch_api", "endpoint"));
  if (!endpoint) return answer(std::move(request), std::move(endpoint.error()));
  auto outcome = fetch_api(*endpoint);
  answer(std::move(request), std::move(outcome));
}

void post_api_task(orrel::CommandRequest request) {
  auto endpoint = orrel::read_text_arg(arg_lookup(request, "post_api", "endpoint"));
  if (!endpoint) return answer(std::move(request), std::move(endpoint.error()));
  auto body = orrel::take_text_arg(arg_lookup(request, "post_api", "body"), request.message);
  if (!body) return answer(std::move(request), std::move(body.error()));
  auto outcome = post_api(*endpoint, std::move(*body));
  answer(std::move(request), std::move(outcome));
}

namespace {

// The arguments are decoded here, on the worker, not on the main thread.
template <class Task>
void spawn_decoded(orrel::CommandRequest request, Task task) {
  orrel::spawn_command_task([request = std::move(request), task]() mutable {
    if (orrel::decode_args(request)) task(std::move(request));
  });
}

}  // namespace

bool command_dispatcher(orrel::CommandRequest request) {
  const std::string& name = request.message.command;
  if (name == "post_api") {
    spawn_decoded(std::move(request), post_api_task);
    return true;
  }
  if (name == "fetch_api") {
    spawn_decoded(std::move(request), fetch_api_task);
    return true;
  }
  // Released unanswered: the shell answers "not found" itself.
  return false;
}

}  // namespace lumra
