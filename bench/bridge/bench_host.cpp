// The shell side of the bridge benchmark: the real shell with one window on
// the benchmark page and an application handler that answers at once.

#include <array>
#include <memory>
#include <orrel/app.hpp>
#include <orrel/context.hpp>
#include <orrel/ipc.hpp>
#include <orrel/thread.hpp>
#include <string>
#include <string_view>

#include "arrivals.hpp"

namespace orrel {
extern const std::string_view global_api_js;
}

namespace {

const std::array<std::string_view, 1> bundle_scripts{orrel::global_api_js};

struct Bench {
  bench::Arrivals arrivals;
  std::string big = bench::big_answer_json();
};

std::string text_arg(const orrel::CommandRequest& request, const char* key) {
  const auto* json = std::get_if<nlohmann::json>(&request.message.payload);
  if (json == nullptr || !json->is_object() || !json->contains(key)) return {};
  const auto& value = (*json)[key];
  return value.is_string() ? value.get<std::string>() : std::string();
}

void answer(orrel::CommandRequest& request, orrel::ResponseBody body) {
  auto& resolver = request.resolver;
  orrel::resolve_command(std::move(resolver.webview), std::move(resolver.responder),
                         std::move(body), std::move(resolver.command), resolver.callback,
                         resolver.error);
}

orrel::CommandHandler bench_handler(std::shared_ptr<Bench> bench) {
  return [bench](orrel::CommandRequest request) {
    const std::string& command = request.message.command;
    bench->arrivals.record(text_arg(request, "phase"));
    if (command == "started") {
      bench::Arrivals::print_started();
      answer(request, orrel::ResponseBody{"null"});
    } else if (command == "big") {
      answer(request, orrel::ResponseBody{bench->big});
    } else if (command == "done") {
      bench->arrivals.print();
      answer(request, orrel::ResponseBody{"null"});
    } else if (command == "echo") {
      answer(request, *orrel::encode_json_string(text_arg(request, "text")));
    } else {
      return false;
    }
    return true;
  };
}

orrel::AppContext bench_context() {
  orrel::AppContext context;
  context.config.product_name = "Lumra";
  context.config.identifier = "com.tolvanic.lumra";
  orrel::WindowSpec window;
  window.title = "bridge bench";
  window.width = 1200.0;
  window.height = 800.0;
  context.config.app.windows.push_back(std::move(window));
  context.config.app.with_global_script = true;
  auto dev_url = orrel::parse_url("http://localhost:8080/");
  if (!dev_url) orrel::panic("the development-server address does not parse");
  context.config.build.dev_url = std::move(*dev_url);
  context.permissions = orrel::new_permission_catalogue({}, {});
  context.global_scripts = orrel::GlobalScriptBundle{bundle_scripts};
  return context;
}

void bench_main() {
  auto builder = orrel::build_default_app();
  builder.command_handler = bench_handler(std::make_shared<Bench>());
  auto ran = orrel::run_app(std::move(builder), bench_context());
  if (!ran) orrel::panic("error while running orrel application: " + ran.error().debug);
}

}  // namespace

int main() {
  return orrel::run_main(bench_main);
}
