#include "stand_in_host.hpp"

#include <array>
#include <orrel/acl.hpp>
#include <orrel/error.hpp>
#include <orrel/url.hpp>
#include <string_view>
#include <utility>
#include <variant>

namespace orrel {
extern const std::string_view global_api_js;
}

namespace stand_in {

namespace {

const std::array<std::string_view, 1> bundle_scripts{orrel::global_api_js};

}  // namespace

orrel::AppContext context(std::string title) {
  orrel::AppContext context;
  context.config.product_name = "Lumra";
  context.config.identifier = "com.tolvanic.lumra";
  orrel::WindowSpec window;
  window.title = std::move(title);
  window.width = 1200.0;
  window.height = 800.0;
  context.config.app.windows.push_back(std::move(window));
  context.config.app.with_global_script = true;
  auto dev_url = orrel::parse_url("http://localhost:8080/");
  // An address that does not parse panics, so the host never starts without a front-end address.
  if (!dev_url) orrel::panic("the development-server address does not parse");
  context.config.build.dev_url = std::move(*dev_url);
  context.permissions = orrel::new_permission_catalogue({}, {});
  context.global_scripts = orrel::GlobalScriptBundle{bundle_scripts};
  return context;
}

void answer(orrel::CommandRequest& request, orrel::InvokeOutcome outcome) {
  // The webview, responder and command are moved out of the resolver, so a request is settled
  // once; the callback and error ids are passed as they are.
  auto& resolver = request.resolver;
  orrel::resolve_command(std::move(resolver.webview), std::move(resolver.responder),
                         std::move(outcome), std::move(resolver.command), resolver.callback,
                         resolver.error);
}

std::string text_arg(const orrel::CommandRequest& request, const char* key) {
  const auto* json = std::get_if<nlohmann::json>(&request.message.payload);
  // A byte payload, a non-object or a missing key gives an empty text, as does a non-string value:
  // {"text": 5} reads as "".
  if (json == nullptr || !json->is_object() || !json->contains(key)) return {};
  const auto& value = (*json)[key];
  return value.is_string() ? value.get<std::string>() : std::string();
}

void run(orrel::CommandHandler handler, orrel::AppContext context) {
  auto builder = orrel::build_default_app();
  builder.command_handler = std::move(handler);
  auto ran = orrel::run_app(std::move(builder), std::move(context));
  // A failed run panics with the error's debug text instead of returning.
  if (!ran) orrel::panic("error while running orrel application: " + ran.error().debug);
}

}  // namespace stand_in
