#include "config_writer.hpp"

#include <cstdio>

#include "context_writer.hpp"

namespace orrel::codegen {

namespace {

std::string literal(std::string_view text) { return cpp_string_literal(text); }

std::string number(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  std::string text = buffer;
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string write_window(const WindowConfig& window, const ProjectConfig& config) {
  std::string out;
  out += "  {\n    orrel::WindowSpec window;\n";
  out += "    window.label = " + literal(window.label) + ";\n";
  out += std::string("    window.create = ") + (window.create ? "true" : "false") + ";\n";
  out += "    window.page = orrel::AppPage{std::filesystem::path(" + literal(window.page) + ")};\n";
  // A window without a title of its own shows the product name.
  out += "    window.title = " + literal(window.title.value_or(config.product_name)) + ";\n";
  if (window.width) out += "    window.width = " + number(*window.width) + ";\n";
  if (window.height) out += "    window.height = " + number(*window.height) + ";\n";
  out += "    config.app.windows.push_back(std::move(window));\n  }\n";
  return out;
}

}  // namespace

std::string write_config_stage(const ProjectConfig& config) {
  std::string out;
  out += "  orrel::AppConfig config;\n";
  out += "  config.product_name = std::string(" + literal(config.product_name) + ");\n";
  out += "  config.version = std::string(" + literal(config.version) + ");\n";
  out += "  config.identifier = std::string(" + literal(config.identifier) + ");\n";
  for (const auto& window : config.windows) out += write_window(window, config);
  out += std::string("  config.app.with_global_script = ") +
         (config.page_script_interface ? "true" : "false") + ";\n";
  if (config.dev_server) {
    out += "  {\n    auto address = orrel::parse_url(" + literal(*config.dev_server) + ");\n";
    out += "    if (!address) {\n      orrel::panic(std::string(kUnexpectedError) + "
           "orrel::url_error_debug_text(address.error()), call_site);\n    }\n";
    out += "    config.build.dev_url = std::move(*address);\n  }\n";
  }
  return out;
}

}  // namespace orrel::codegen
